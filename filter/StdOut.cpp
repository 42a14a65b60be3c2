#include "StdOut.h"

#include <unistd.h>

#include <cerrno>

namespace AgentUnix {
namespace {

// Linux moves at most about 2 GiB per write, and a pipe may take less: write until all is out.
int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

int WriteChunks(int fd, const MultiPartBuffer& buffer) {
  for (const Chunk& chunk : buffer.Parts) {
    if (const int error = WriteAll(fd, chunk.data(), chunk.size())) {
      return error;
    }
  }
  return 0;
}

int WriteJobData(const MultiPartBuffer& buffer) { return WriteChunks(STDOUT_FILENO, buffer); }

}  // namespace AgentUnix
