/*
 * Repeats a transfer until the buffer is used up or a call fails.
 */
#include "posix/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace AgentUnix::Posix {

ssize_t PlainWrite(int fd, const char* data, std::size_t size) { return write(fd, data, size); }

int WriteAll(int fd, const char* data, std::size_t size, Transfer transfer) {
  while (size > 0) {
    const ssize_t moved = transfer(fd, data, size);
    if (moved < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (moved == 0) return EIO;
    // Steps past what was taken: after 4 of 10 bytes, the next call offers the remaining 6.
    data += moved;
    size -= static_cast<std::size_t>(moved);
  }
  return 0;
}

}  // namespace AgentUnix::Posix
