#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace ZrkTest {

// What the kernel shows of the running processes of this namespace (which has its own process
// ids), so a test can find a program that another one started and see where it waits.

// The processes whose program has the name (its first 15 characters, as the kernel keeps it).
std::vector<pid_t> RunningProcesses(const std::string& name);

// Waits until the process sits in a read of the file at the path (its standard input, a named
// input); false if the timeout passes first.
bool WaitUntilReading(pid_t pid, const std::string& path, std::chrono::milliseconds timeout);

// Whether the process runs: it is neither gone nor ended and waiting to be reaped.
bool IsRunning(pid_t pid);

// The CPU time the process has used so far, user and system, in seconds; 0 when it is gone.
double CpuSeconds(pid_t pid);

}  // namespace ZrkTest
