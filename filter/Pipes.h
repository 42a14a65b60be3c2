#pragma once

namespace AgentUnix {

// Gives the pipes on standard input and output a larger buffer, where they are pipes, so a
// large job moves through the filter chain in fewer, larger steps. Failure changes nothing.
void EnlargePipeBuffers();

}  // namespace AgentUnix
