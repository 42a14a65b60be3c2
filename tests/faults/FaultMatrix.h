#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace ZrkTest {

inline const char* const spoolTmpFolder = "/var/spool/cups/tmp";

// The names in the spool's temporary folder, sorted; none when the folder is missing.
std::vector<std::string> SpoolFiles();

// What a file looked like at one moment, for a backup seen while the service decides.
struct FileSeen {
  bool exists = false;
  std::optional<mode_t> mode;
  std::string content;
  static FileSeen Of(const std::string& path);
};

}  // namespace ZrkTest
