#pragma once

#include "MultiPartBuffer.h"

namespace AgentUnix {

// Writes every chunk, in order, to the descriptor straight from its memory, resuming after
// partial writes and interruptions. Returns 0, or the errno of the write that failed.
int WriteChunks(int fd, const MultiPartBuffer& buffer);

// The same to standard output.
int WriteJobData(const MultiPartBuffer& buffer);

}  // namespace AgentUnix
