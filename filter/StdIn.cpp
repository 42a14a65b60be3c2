#include "StdIn.h"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "CUPSMonitor.h"
#include "Constants.h"

namespace AgentUnix {

std::unique_ptr<MultiPartBuffer> ReadStdIn() {
  auto buffer = std::make_unique<MultiPartBuffer>();
  for (;;) {
    Chunk& chunk = buffer->Parts.emplace_back();
    chunk.resize(Constants::stdinChunkSize);
    const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), stdin);
    if (std::ferror(stdin)) {
      throw CUPSMonitorException("Failed to read stdin");
    }
    buffer->TotalSize += count;
    chunk.resize(count);
    if (count == 0) {
      return buffer;
    }
  }
}

std::unique_ptr<MultiPartBuffer> ReadInputFile(const std::string& path) {
  std::ifstream file(path, std::ios::in | std::ios::ate | std::ios::binary);
  if (!file.is_open()) {
    return nullptr;
  }
  const std::streamoff length = file.tellg();
  if (length < 0 || !file.seekg(0)) {
    throw std::runtime_error(fmt::format("Cannot tell the length of {}: it is not a regular file", path));
  }
  auto buffer = std::make_unique<MultiPartBuffer>();
  Chunk& chunk = buffer->Parts.emplace_back();
  chunk.resize(static_cast<std::size_t>(length));
  file.read(chunk.data(), length);
  chunk.resize(static_cast<std::size_t>(file.gcount()));
  buffer->TotalSize = chunk.size();
  return buffer;
}

}  // namespace AgentUnix
