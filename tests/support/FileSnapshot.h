#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace ZrkTest {

// What a file was at one moment: a job's backup as the service could read it while it decided.
struct FileSnapshot {
  std::string path;
  std::optional<mode_t> mode;          // its permission bits; nothing when there was no file
  std::optional<std::string> content;  // nothing when there was no file or it could not be read

  bool Exists() const { return mode.has_value(); }
  static FileSnapshot Of(const std::string& path);
};

}  // namespace ZrkTest
