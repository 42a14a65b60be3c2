#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ZrkTest {

// A whole log line as the programs write it: level tag, process id, message, line feed.
inline std::string DebugLine(pid_t pid, const std::string& message) {
  return "[ZRK][debug] " + std::to_string(pid) + message + "\n";
}
inline std::string ErrorLine(pid_t pid, const std::string& message) {
  return "[ZRK][error] " + std::to_string(pid) + message + "\n";
}

// A whole line for CUPS itself, with the prefix CUPS files it by.
inline std::string CupsErrorLine(const std::string& message) { return "ERROR: " + message + "\n"; }
inline std::string CupsWarningLine(const std::string& message) { return "WARNING: " + message + "\n"; }
inline std::string CupsStateLine(const std::string& change) { return "STATE: " + change + "\n"; }
inline std::string CupsInfoLine(const std::string& message) { return "INFO: " + message + "\n"; }

// The standard error a run is expected to leave, line by line, for the program with the pid.
// Self is the builder itself, so that a builder with steps of its own (a program's usual lines)
// chains them with these.
template <typename Self>
class LogBuilder {
 public:
  explicit LogBuilder(pid_t pid) : pid_(pid) {}

  Self& Debug(const std::string& message) { return Add(DebugLine(pid_, message)); }
  Self& Error(const std::string& message) { return Add(ErrorLine(pid_, message)); }
  // The administrator's lines, with CUPS's prefixes.
  Self& CupsError(const std::string& message) { return Add(CupsErrorLine(message)); }
  Self& CupsWarning(const std::string& message) { return Add(CupsWarningLine(message)); }
  Self& CupsState(const std::string& change) { return Add(CupsStateLine(change)); }
  Self& CupsInfo(const std::string& message) { return Add(CupsInfoLine(message)); }
  const std::string& Text() const { return text_; }

 private:
  Self& Add(const std::string& line) {
    text_ += line;
    return static_cast<Self&>(*this);
  }

  pid_t pid_;
  std::string text_;
};

class ExpectedLog : public LogBuilder<ExpectedLog> {
 public:
  using LogBuilder::LogBuilder;
};

// The lines of a text, each with its line feed (a last line without one as it stands), so they
// compare with the whole lines above.
std::vector<std::string> Lines(const std::string& text);

// The lines of a log that CUPS reads as more than debug output: every line that begins with a
// prefix of CUPS's own ("ERROR:", "WARNING:", "STATE:", ...), each with its line feed.
std::vector<std::string> CupsLines(const std::string& errors);

// The messages of the log's lines of one level ("debug" or "error"), whatever their process id:
// what follows the tag and the id, the blank before it included.
std::vector<std::string> LogMessages(const std::string& errors, const std::string& level);
// The number of error lines in the log.
std::size_t ErrorLineCount(const std::string& errors);

// Whether some line of the log is exactly the level's tag, the process id and a message
// matching the regular expression. Lines are matched on their first 4096 bytes, so a line
// longer than that never matches.
bool HasLogLine(const std::string& errors, const std::string& level, pid_t pid, const std::string& message);

// The log as a failure message may show it: every line cut to its first 300 bytes, and of a log
// of more than 120 lines its first 60 and its last 60.
std::string Abridged(const std::string& errors);

}  // namespace ZrkTest
