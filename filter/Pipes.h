#pragma once

#include <chrono>

namespace AgentUnix {

// Whether the descriptor is a pipe or a named pipe.
bool IsPipe(int fd);

// Gives the pipes on standard input and output a larger buffer, where they are pipes, so a
// large job moves through the filter chain in fewer, larger steps. Failure changes nothing.
void EnlargePipeBuffers();

// Waits, looking every step, until the reader of the pipe on fd has taken everything written to
// it. True once it has, or when fd is no pipe; false when some is still unread after the time.
bool ReadWithin(int fd, std::chrono::milliseconds time, std::chrono::milliseconds step);

}  // namespace AgentUnix
