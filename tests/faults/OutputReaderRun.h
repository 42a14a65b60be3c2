#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "Process.h"

namespace ZrkTest {

struct ReaderRunResult {
  pid_t pid = -1;
  int exitStatus = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string errors;
};

// Runs a program whose standard output the test reads itself, as the next stage of a filter
// chain would: the reader gets the read end of the pipe and may read all of it, some of it or
// nothing; the pipe is closed when the reader returns, then the program's end is awaited.
// Standard input is spec.inputFile (or /dev/null; spec.input is not used) and standard error
// goes to a file, so nothing but the reader touches the program while it runs.
ReaderRunResult RunWithOutputReader(const ProcessSpec& spec, const std::function<void(int fd)>& reader,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Reads into the buffer what the pipe holds, waiting at most the timeout for it: the count
// read, 0 at the end of the stream, -1 when nothing came in time or the read failed.
ssize_t ReadWithin(int fd, char* buffer, std::size_t size, std::chrono::milliseconds timeout);

}  // namespace ZrkTest
