#pragma once

#include <chrono>

// A wait for a descriptor to have something to read, that ends at a time: a program that must also
// act when nothing comes waits this way between two reads, and reads nothing itself.
namespace AgentUnix::Posix {

// True as soon as a read of the descriptor would not wait: bytes are there, or its end, or a
// failure the read will report. False once the time has passed first. A signal that does not end
// the process does not end the wait early.
bool ReadableWithin(int fd, std::chrono::milliseconds time);

}  // namespace AgentUnix::Posix
