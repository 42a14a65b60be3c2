#pragma once

#include "posix/WriteAll.h"

#include "filter/MultiPartBuffer.h"

namespace AgentUnix {

// Writes every chunk, in order, to the descriptor straight from its memory, resuming after
// partial transfers and interruptions. Returns 0, or the errno of the transfer that failed.
int WriteChunks(int fd, const MultiPartBuffer& buffer, Posix::Transfer transfer = Posix::PlainWrite);

}  // namespace AgentUnix
