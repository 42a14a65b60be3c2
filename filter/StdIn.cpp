#include "StdIn.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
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
  // Only a regular file has a length to tell. Anything else is refused before it is opened,
  // since opening a named pipe would wait for a writer that may never come.
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(path, ignored);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw std::runtime_error(fmt::format("Cannot tell the length of {}: it is not a regular file", path));
  }
  std::ifstream file(path, std::ios::in | std::ios::ate | std::ios::binary);
  if (!file.is_open()) {
    return nullptr;
  }
  const std::streamoff length = file.tellg();
  if (length < 0 || !file.seekg(0)) {
    throw std::runtime_error(fmt::format("Cannot tell the length of {}", path));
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
