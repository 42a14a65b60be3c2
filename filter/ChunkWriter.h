#pragma once

#include <sys/types.h>

#include <cstddef>

#include "filter/MultiPartBuffer.h"

namespace AgentUnix {

// One system call that moves bytes from memory to a descriptor, as write(2) does: returns the
// count it took, which may be less than offered, or -1 with errno set.
using Transfer = ssize_t (*)(int fd, const char* data, std::size_t size);

// write(2) itself.
ssize_t PlainWrite(int fd, const char* data, std::size_t size);

// Writes every chunk, in order, to the descriptor straight from its memory, resuming after
// partial transfers and interruptions. Returns 0, or the errno of the transfer that failed.
int WriteChunks(int fd, const MultiPartBuffer& buffer, Transfer transfer = PlainWrite);

}  // namespace AgentUnix
