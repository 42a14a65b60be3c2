#include "check/PlainText.h"

namespace AgentUnix::PlainText {

std::string Of(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (const char c : text) {
    if (c == '\'') {
      plain += "\u2019";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      plain += ' ';
    } else {
      plain += c;
    }
  }
  return plain;
}

}  // namespace AgentUnix::PlainText
