#pragma once

#include <sys/types.h>

#include <cstddef>

// The loop that writes every byte to a descriptor: Linux moves at most about 2 GiB per call, a
// pipe or a socket may take less, and a signal may interrupt a call, so it goes on until all is
// out or a call fails. What a failure means is the caller's to say.
namespace AgentUnix::Posix {

// One system call that moves bytes from memory to a descriptor, as write(2) does: returns the
// count it took, which may be less than offered, or -1 with errno set.
using Transfer = ssize_t (*)(int fd, const char* data, std::size_t size);

// write(2) itself.
ssize_t PlainWrite(int fd, const char* data, std::size_t size);

// 0 once every byte is out; otherwise the errno of the call that failed (EINTR is retried).
// A call that takes nothing of what is left ends it with EIO rather than retry for ever.
int WriteAll(int fd, const char* data, std::size_t size, Transfer transfer = PlainWrite);

}  // namespace AgentUnix::Posix
