/*
 * Searches the document as plain text without parsing it: the first match at any depth counts, and
 * a blank after the key's colon hides the member.
 */
#include "JobDocumentMember.h"

namespace ZrkTest {

std::string DocumentMember(const std::string& document, const std::string& key) {
  const std::string start = "\"" + key + "\":\"";
  const auto from = document.find(start);
  if (from == std::string::npos) return "";
  const auto to = document.find('"', from + start.size());
  std::string value = document.substr(from + start.size(), to - from - start.size());
  for (std::size_t at; (at = value.find("\\/")) != std::string::npos;) value.replace(at, 2, "/");
  return value;
}

}  // namespace ZrkTest
