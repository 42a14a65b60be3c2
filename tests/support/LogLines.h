#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace ZrkTest {

// A whole log line as the programs write it: level tag, process id, message, line feed.
inline std::string DebugLine(int pid, const std::string& message) {
  return "[ZRK][debug] " + std::to_string(pid) + message + "\n";
}
inline std::string ErrorLine(int pid, const std::string& message) {
  return "[ZRK][error] " + std::to_string(pid) + message + "\n";
}

// A whole line for CUPS itself, with the prefix CUPS files it by.
inline std::string CupsErrorLine(const std::string& message) { return "ERROR: " + message + "\n"; }
inline std::string CupsWarningLine(const std::string& message) { return "WARNING: " + message + "\n"; }
inline std::string CupsStateLine(const std::string& change) { return "STATE: " + change + "\n"; }

// The lines of a log that CUPS reads as more than debug output: every line that begins with a
// prefix of CUPS's own ("ERROR:", "WARNING:", "STATE:", ...), each with its line feed.
inline std::vector<std::string> CupsLines(const std::string& errors) {
  static const char* const prefixes[] = {"EMERG:", "ALERT:", "CRIT:", "ERROR:", "WARNING:", "NOTICE:", "INFO:",
                                         "STATE:", "JOBSTATE:", "ATTR:", "PPD:", "PAGE:", "DEBUG:", "DEBUG2:"};
  std::vector<std::string> lines;
  std::istringstream stream(errors);
  for (std::string line; std::getline(stream, line);) {
    for (const char* prefix : prefixes) {
      if (line.rfind(prefix, 0) == 0) {
        lines.push_back(line + "\n");
        break;
      }
    }
  }
  return lines;
}

}  // namespace ZrkTest
