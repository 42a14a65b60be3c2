#pragma once

#include <string>

namespace ZrkTest {

// A whole log line as the programs write it: level tag, process id, message, line feed.
inline std::string DebugLine(int pid, const std::string& message) {
  return "[ZRK][debug] " + std::to_string(pid) + message + "\n";
}
inline std::string ErrorLine(int pid, const std::string& message) {
  return "[ZRK][error] " + std::to_string(pid) + message + "\n";
}

}  // namespace ZrkTest
