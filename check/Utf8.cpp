/*
 * Decodes one UTF-8 sequence at a time: the lead byte gives the length, the continuation bytes add
 * six bits each, and the result is then checked against the ranges Unicode allows. A caller can
 * step through a text by the returned length, since a failure counts as one byte.
 */
#include "check/Utf8.h"

namespace AgentUnix::Utf8 {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Sequence At(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80) return {1, true, lead};
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t least = 0;  // the smallest code point of the length: anything less is an overlong form
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, least = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot lead a sequence.
    return {};
  }
  if (offset + length > text.size()) return {};
  for (std::size_t at = 1; at < length; ++at) {
    const auto byte = static_cast<unsigned char>(text[offset + at]);
    if (!IsContinuation(byte)) return {};
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  // C0 80 decodes to 0, below the least of 0x80 for two bytes, so it is refused as overlong.
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
  return {length, true, codePoint};
}

bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029 ||
         codePoint == 0x200E || codePoint == 0x200F || (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace AgentUnix::Utf8
