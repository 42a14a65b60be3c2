/*
 * Splits a captured standard error into lines and picks out those meant for CUPS, those of one
 * level, or one that matches a pattern. The functions keep no state between calls.
 */
#include "LogLines.h"

#include <cstddef>
#include <regex>
#include <sstream>

namespace ZrkTest {
namespace {

// std::regex may recurse for each character, so a very long line could use up the stack.
constexpr std::size_t matchedLineLength = 4096;
constexpr std::size_t shownLineLength = 300;
// A longer log shows its first and its last lines.
constexpr std::size_t shownLines = 120;

std::string Tag(const std::string& level) { return "[ZRK][" + level + "] "; }

}  // namespace

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // getline reaches the end of the stream only when no line feed closed the line: "a\nb" gives
  // "a\n" and then "b".
  for (std::string line; std::getline(stream, line);) lines.push_back(stream.eof() ? line : line + "\n");
  return lines;
}

std::vector<std::string> CupsLines(const std::string& errors) {
  static const char* const prefixes[] = {"EMERG:", "ALERT:",    "CRIT:", "ERROR:", "WARNING:", "NOTICE:", "INFO:",
                                         "STATE:", "JOBSTATE:", "ATTR:", "PPD:",   "PAGE:",    "DEBUG:",  "DEBUG2:"};
  std::vector<std::string> lines;
  for (const std::string& line : Lines(errors)) {
    for (const char* prefix : prefixes) {
      // A search back from position 0 can match only at the start of the line.
      if (line.rfind(prefix, 0) == 0) {
        lines.push_back(line.back() == '\n' ? line : line + "\n");
        break;
      }
    }
  }
  return lines;
}

std::vector<std::string> LogMessages(const std::string& errors, const std::string& level) {
  std::vector<std::string> messages;
  const std::string tag = Tag(level);
  std::istringstream stream(errors);
  for (std::string line; std::getline(stream, line);) {
    if (line.rfind(tag, 0) != 0) continue;
    // In "[ZRK][error] 42 text" the search starts at the process id and finds the blank after it,
    // so the message is " text"; with no such blank it is empty.
    const std::size_t afterPid = line.find(' ', tag.size());
    messages.push_back(afterPid == std::string::npos ? "" : line.substr(afterPid));
  }
  return messages;
}

std::size_t ErrorLineCount(const std::string& errors) { return LogMessages(errors, "error").size(); }

bool HasLogLine(const std::string& errors, const std::string& level, pid_t pid, const std::string& message) {
  // The message goes in as a pattern and must bring its own leading blank; regex_match then asks
  // for the whole line, without its line feed.
  const std::regex line("\\[ZRK\\]\\[" + level + "\\] " + std::to_string(pid) + message);
  std::istringstream stream(errors);
  for (std::string text; std::getline(stream, text);) {
    if (text.size() <= matchedLineLength && std::regex_match(text, line)) return true;
  }
  return false;
}

std::string Abridged(const std::string& errors) {
  std::vector<std::string> lines;
  std::istringstream stream(errors);
  for (std::string text; std::getline(stream, text);) {
    if (text.size() > shownLineLength) {
      // The size is read before the assignment, so the note gives the full length.
      text = text.substr(0, shownLineLength) + "... (" + std::to_string(text.size()) + " bytes)";
    }
    lines.push_back(text + "\n");
  }
  if (lines.size() > shownLines) {
    const std::size_t leftOut = lines.size() - shownLines;
    const auto half = static_cast<std::ptrdiff_t>(shownLines / 2);
    const auto kept = lines.erase(lines.begin() + half, lines.begin() + half + static_cast<std::ptrdiff_t>(leftOut));
    lines.insert(kept, "... (" + std::to_string(leftOut) + " lines)\n");
  }
  std::string shown;
  for (const std::string& line : lines) shown += line;
  return shown;
}

}  // namespace ZrkTest
