/*
 * Hands the chunks to Posix::WriteAll one by one, stopping at the first error; no chunks gives 0.
 */
#include "filter/ChunkWriter.h"

namespace AgentUnix {

int WriteChunks(int fd, const MultiPartBuffer& buffer, Posix::Transfer transfer) {
  for (const Chunk& chunk : buffer.Parts) {
    if (const int error = Posix::WriteAll(fd, chunk.data(), chunk.size(), transfer)) {
      return error;
    }
  }
  return 0;
}

}  // namespace AgentUnix
