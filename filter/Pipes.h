#pragma once

namespace AgentUnix {

// Whether the descriptor is a pipe or a named pipe.
bool IsPipe(int fd);

// Gives the pipes on standard input and output a larger buffer, where they are pipes, so a
// large job moves through the filter chain in fewer, larger steps. Failure changes nothing.
void EnlargePipeBuffers();

}  // namespace AgentUnix
