#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "Process.h"

namespace ZrkTest {

// What the program's standard output is: what a filter chain gives it, or what it may be
// given besides.
enum class OutputTo { Pipe, Socket, File };

inline void PrintTo(OutputTo output, std::ostream* out) {
  *out << (output == OutputTo::Pipe ? "Pipe" : output == OutputTo::Socket ? "Socket" : "File");
}

// Runs a program whose standard output the test reads itself, as the next stage of a filter
// chain would: the reader gets the read end of the pipe or socket and may read all of it,
// some of it or nothing; it is closed when the reader returns, then the program's end is
// awaited. Standard output to a file is read from its start once the program has ended.
// Standard input and error are those of Child; the result's output stays empty.
ProcessResult RunWithOutputReader(const ProcessSpec& spec, const std::function<void(int fd)>& reader,
                                  OutputTo output = OutputTo::Pipe,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Reads into the buffer what the pipe holds, waiting at most the timeout for it: the count
// read, 0 at the end of the stream, -1 when nothing came in time or the read failed.
ssize_t ReadWithin(int fd, char* buffer, std::size_t size, std::chrono::milliseconds timeout);

// Whether every writer of the pipe or socket has closed it, whatever it still holds. A program
// closes its standard output last when it ends, after its memory is gone.
bool WritersGone(int fd);

}  // namespace ZrkTest
