#pragma once

#include <cstddef>
#include <string_view>

// The UTF-8 sequences of a text, one at a time, as the check's lines must hold them: a sequence
// that is not valid UTF-8 (a stray byte, an overlong form, a surrogate, beyond U+10FFFF, cut
// short) is one byte that stands for no character.
namespace AgentUnix::Utf8 {

struct Sequence {
  std::size_t length = 1;  // bytes
  bool valid = false;
  char32_t codePoint = 0;  // for a valid one
};

// The sequence that starts at the offset, which is within the text.
Sequence At(std::string_view text, std::size_t offset);

// C0 and C1 controls, DEL, and the characters that end a line or turn the direction of the
// text after them (U+2028, U+2029, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069): none
// may stand in a line as it is.
bool IsControl(char32_t codePoint);

}  // namespace AgentUnix::Utf8
