#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace ZrkTest {

inline const char* const spoolTmpFolder = "/var/spool/cups/tmp";

// The names in the spool's temporary folder, sorted; none when the folder is missing.
std::vector<std::string> SpoolFiles();

// Whether some line of the log is exactly the level prefix ("debug" or "error"), the process
// id and a message matching the regular expression. Lines are matched on their first 4096
// bytes, so a line longer than that never matches.
bool HasLogLine(const std::string& errors, const std::string& level, int pid, const std::string& message);
// The number of error lines in the log.
std::size_t ErrorLineCount(const std::string& errors);
// The log as a failure message may show it: every line cut to its first 300 bytes.
std::string Abridged(const std::string& errors);

// What a file looked like at one moment, for a backup seen while the service decides.
struct FileSeen {
  bool exists = false;
  std::optional<mode_t> mode;
  std::string content;
  static FileSeen Of(const std::string& path);
};

}  // namespace ZrkTest
