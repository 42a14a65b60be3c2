#include "filter/ChunkWriter.h"

#include <unistd.h>

#include <cerrno>

namespace AgentUnix {
namespace {

// Linux moves at most about 2 GiB per call, and a pipe may take less: go on until all is out.
int TransferAll(int fd, const char* data, std::size_t size, Transfer transfer) {
  while (size > 0) {
    const ssize_t moved = transfer(fd, data, size);
    if (moved < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += moved;
    size -= static_cast<std::size_t>(moved);
  }
  return 0;
}

}  // namespace

ssize_t PlainWrite(int fd, const char* data, std::size_t size) { return write(fd, data, size); }

int WriteChunks(int fd, const MultiPartBuffer& buffer, Transfer transfer) {
  for (const Chunk& chunk : buffer.Parts) {
    if (const int error = TransferAll(fd, chunk.data(), chunk.size(), transfer)) {
      return error;
    }
  }
  return 0;
}

}  // namespace AgentUnix
