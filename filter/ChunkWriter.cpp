#include "filter/ChunkWriter.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>

#include "filter/Pipes.h"

namespace AgentUnix {
namespace {

// vmsplice(2) gives the pipe references to the pages themselves, not a copy: the reader gets
// whatever those pages hold when it reads, which may be after this process has ended. That is
// safe only for memory that nothing writes again, and chunks are such memory by construction:
// ChunkAllocator maps every chunk on pages of its own, the intake fills them before the
// write-out, nothing changes the buffer after the intake, and the pages leave the process only
// by munmap, which drops the process's references and leaves the pipe's. Heap memory would not
// do: the allocator reuses freed blocks and keeps its own records in them, so a log line or any
// allocation after the write-out could change bytes already passed on.
static_assert(std::is_same_v<Chunk::allocator_type, ChunkAllocator<char>>,
              "pages are handed to the pipe only from memory of ChunkAllocator");

// Hands the pages to the pipe; where the system refuses that for any reason but a signal,
// write(2) makes the same attempt and its result stands, so the write-out fails only as a
// plain write would.
ssize_t HandOverPages(int fd, const char* data, std::size_t size) {
  iovec pages{const_cast<char*>(data), size};
  const ssize_t moved = vmsplice(fd, &pages, 1, 0);
  if (moved >= 0 || errno == EINTR) return moved;
  return write(fd, data, size);
}

}  // namespace

int WriteJobData(const MultiPartBuffer& buffer) {
  return WriteChunks(STDOUT_FILENO, buffer, IsPipe(STDOUT_FILENO) ? HandOverPages : Posix::PlainWrite);
}

int WriteChunks(int fd, const MultiPartBuffer& buffer, Posix::Transfer transfer) {
  for (const Chunk& chunk : buffer.Parts) {
    if (const int error = Posix::WriteAll(fd, chunk.data(), chunk.size(), transfer)) {
      return error;
    }
  }
  return 0;
}

}  // namespace AgentUnix
