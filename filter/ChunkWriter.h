#pragma once

#include "posix/WriteAll.h"

#include "filter/MultiPartBuffer.h"

namespace AgentUnix {

// The job's data written out of its chunks: to the backup file, and to standard output, where the
// next stage of the filter chain reads it.

// Writes every chunk, in order, to the descriptor straight from its memory, resuming after
// partial transfers and interruptions. Returns 0, or the errno of the transfer that failed.
int WriteChunks(int fd, const MultiPartBuffer& buffer, Posix::Transfer transfer = Posix::PlainWrite);

// The same to standard output. To a pipe the chunks' pages are handed over rather than copied; to
// anything else they are written.
int WriteJobData(const MultiPartBuffer& buffer);

}  // namespace AgentUnix
