/*
 * Builds one string from a list in a single pass.
 */
#include "posix/Join.h"

namespace AgentUnix::Posix {

std::string Joined(const std::vector<std::string>& texts, const std::string& separator) {
  std::string joined;
  for (const std::string& text : texts) {
    // Tests the result, not the position: "", "a", "", "b" with ", " gives "a, , b".
    if (!joined.empty()) joined += separator;
    joined += text;
  }
  return joined;
}

}  // namespace AgentUnix::Posix
