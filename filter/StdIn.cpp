#include "filter/StdIn.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "posix/Descriptor.h"

#include "filter/FilterConstants.h"

namespace AgentUnix {
namespace {

// Reads exactly the chunk's length from the file. A file that ends sooner (it shrank after its
// length was taken) or fails in the middle is a job that lost bytes, never one to print.
void ReadWhole(int fd, Chunk& chunk, const std::string& path) {
  std::size_t done = 0;
  while (done < chunk.size()) {
    const ssize_t count = read(fd, chunk.data() + done, chunk.size() - done);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      const std::string reason = std::strerror(errno);
      throw InputFileError(InputFileError::Kind::ReadFailed, fmt::format("Failed to read {}: {}", path, reason),
                           fmt::format("its input file {} cannot be read: {}", path, reason));
    }
    if (count == 0) {
      throw InputFileError(InputFileError::Kind::ReadFailed,
                           fmt::format("Failed to read {}: it ended after {} of {} bytes", path, done, chunk.size()),
                           fmt::format("its input file {} ended after {} of {} bytes", path, done, chunk.size()));
    }
    done += static_cast<std::size_t>(count);
  }
}

}  // namespace

std::unique_ptr<MultiPartBuffer> ReadStdIn() {
  auto buffer = std::make_unique<MultiPartBuffer>();
  for (;;) {
    Chunk& chunk = buffer->Parts.emplace_back();
    chunk.resize(Constants::stdinChunkSize);
    const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), stdin);
    if (std::ferror(stdin)) {
      throw StdinReadError(errno);
    }
    buffer->TotalSize += count;
    chunk.resize(count);
    if (count == 0) {
      return buffer;
    }
  }
}

std::unique_ptr<MultiPartBuffer> ReadInputFile(const std::string& path) {
  // Opened without waiting, so a named pipe put in the file's place cannot hold the filter;
  // what was opened is then judged by the descriptor, not by the name.
  const Posix::Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.IsOpen()) {
    const std::string reason = std::strerror(errno);
    throw InputFileError(InputFileError::Kind::CannotOpen, fmt::format("Cannot open {}: {}", path, reason),
                         fmt::format("its input file {} cannot be opened: {}", path, reason));
  }
  struct stat info = {};
  if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw InputFileError(InputFileError::Kind::NoLength,
                         fmt::format("Cannot tell the length of {}: it is not a regular file", path),
                         fmt::format("its input file {} has no length to read: it is not a regular file", path));
  }
  auto buffer = std::make_unique<MultiPartBuffer>();
  Chunk& chunk = buffer->Parts.emplace_back();
  chunk.resize(static_cast<std::size_t>(info.st_size));
  ReadWhole(file.Get(), chunk, path);
  buffer->TotalSize = chunk.size();
  return buffer;
}

}  // namespace AgentUnix
