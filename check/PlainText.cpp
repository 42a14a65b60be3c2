/*
 * Rebuilds a text one UTF-8 sequence at a time, so that a replacement takes the place of a whole
 * character and the rest is copied byte for byte.
 */
#include "check/PlainText.h"

#include "check/Utf8.h"

namespace AgentUnix::PlainText {

std::string Of(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8::Sequence sequence = Utf8::At(text, at);
    if (!sequence.valid) {
      plain += "\uFFFD";
    } else if (Utf8::IsControl(sequence.codePoint)) {
      plain += ' ';
    } else if (sequence.codePoint == '\'') {
      plain += "\u2019";
    } else {
      plain.append(text, at, sequence.length);
    }
    // Invalid sequences advance by their length as well, each leaving one U+FFFD.
    at += sequence.length;
  }
  return plain;
}

}  // namespace AgentUnix::PlainText
