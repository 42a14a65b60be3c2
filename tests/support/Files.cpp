/*
 * Reads and writes whole files as bytes and tells whether a path exists and with what mode,
 * looking at a symbolic link itself and not at its target.
 */
#include "Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ZrkTest {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content, mode_t mode) {
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot write " + path);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  // A new file's mode passes through the umask and an existing file keeps its own, so chmod sets
  // it exactly, after the inner block has flushed and closed the stream.
  chmod(path.c_str(), mode);
}

bool Exists(const std::string& path) {
  struct stat info = {};
  return lstat(path.c_str(), &info) == 0;
}

std::optional<mode_t> Permissions(const std::string& path) {
  struct stat info = {};
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  // The mask drops the file type: 0100644 gives 0644.
  return info.st_mode & 07777;
}

std::string ScratchFolder() {
  const char* scratch = std::getenv("ZRK_SCRATCH");
  if (scratch != nullptr) return scratch;
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr ? tmp : "/tmp";
}

}  // namespace ZrkTest
