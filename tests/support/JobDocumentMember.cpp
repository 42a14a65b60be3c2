/*
 * Finds a member by plain text search for its quoted key, without parsing the JSON.
 */
#include "JobDocumentMember.h"

namespace ZrkTest {

std::string DocumentMember(const std::string& document, const std::string& key) {
  const std::string start = "\"" + key + "\":\"";
  const auto from = document.find(start);
  if (from == std::string::npos) return "";
  const auto to = document.find('"', from + start.size());
  const std::string escaped = document.substr(from + start.size(), to - from - start.size());
  std::string value;
  for (std::size_t at = 0; at < escaped.size(); ++at) {
    // Skips the backslash so that only the slash is appended: a\/b becomes a/b; other escapes stay
    // as written.
    if (escaped.compare(at, 2, "\\/") == 0) ++at;
    value += escaped[at];
  }
  return value;
}

}  // namespace ZrkTest
