/*
 * Makes arbitrary bytes fit to stand in one line of text, and words users, groups, modes and ages.
 * Quoted, ShellWord and Printable share one loop: Utf8::At decodes the sequence at an offset, the
 * method chooses how to write it, and the offset moves on by its length. They differ in what
 * becomes of a character that may not stand: Quoted mostly escapes it, ShellWord has printf
 * produce its bytes, Printable puts a substitute.
 */
#include "check/LineText.h"

#include <grp.h>
#include <pwd.h>

#include <cstdio>

namespace AgentUnix::LineText {
namespace Utf8 {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// The offset must lie inside the text, as the callers' loops ensure. Those loops advance by the
// length of an invalid sequence too, and Quoted writes a single byte for it, so the default
// Sequence returned on failure has to count one byte.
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
    return {};
  }
  // A sequence cut off by the end of the text is invalid, and no byte past the end is read.
  if (offset + length > text.size()) return {};
  for (std::size_t at = 1; at < length; ++at) {
    const auto byte = static_cast<unsigned char>(text[offset + at]);
    if (!IsContinuation(byte)) return {};
    // Each continuation byte adds six bits: E2 80 99 goes from 0x2 to 0x80 to 0x2019.
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  // The bytes C0 AF would give 0x2F, below the least 0x80 for two bytes, so a slash in overlong
  // form is refused; surrogates and values beyond Unicode are refused too.
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
  return {length, true, codePoint};
}

bool IsControl(char32_t codePoint) {
  // Besides the control codes these are the line and paragraph separators, which could break the
  // line, and the direction marks, which could reorder how the text around them is shown.
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029 ||
         codePoint == 0x200E || codePoint == 0x200F || (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace Utf8

namespace {

// The signs that stand as they are in a line, and those of them that mean nothing to a shell.
constexpr std::string_view lineSigns = "._/:@+-=%~#?&";
constexpr std::string_view shellSigns = "._/:@+-=";

bool StandsAsItIs(char c, std::string_view signs) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         signs.find(c) != std::string_view::npos;
}

bool AllStandAsTheyAre(const std::string& text) {
  for (const char c : text) {
    if (!StandsAsItIs(c, lineSigns)) return false;
  }
  // Empty text does not pass, so Quoted shows it as a pair of quotes instead of nothing.
  return !text.empty();
}

// What a line may not hold as it is, and a shell word therefore names by number.
bool UnfitForALine(const Utf8::Sequence& sequence) {
  return !sequence.valid || Utf8::IsControl(sequence.codePoint) || sequence.codePoint == '|' ||
         sequence.codePoint == '\'';
}

std::string Numbered(const char* format, unsigned value) {
  char number[24];
  std::snprintf(number, sizeof number, format, value);
  return number;
}

}  // namespace

std::string Quoted(const std::string& text) {
  if (AllStandAsTheyAre(text)) return text;
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const Utf8::Sequence sequence = Utf8::At(text, at);
    // What lands here is a single byte, so one \x escape covers it: a bar becomes \x7c.
    if (!sequence.valid || sequence.codePoint < 0x20 || sequence.codePoint == 0x7F || sequence.codePoint == '|') {
      quoted += Numbered("\\x%02x", static_cast<unsigned char>(text[at]));
    } else if (Utf8::IsControl(sequence.codePoint)) {
      quoted += Numbered("\\u%04x", static_cast<unsigned>(sequence.codePoint));
    } else if (sequence.codePoint == '"' || sequence.codePoint == '\\') {
      quoted += '\\';
      quoted += text[at];
    } else if (sequence.codePoint == '\'') {
      // The apostrophe is replaced, not escaped, so the quoted form does not give back the exact
      // bytes.
      quoted += "\u2019";
    } else {
      quoted.append(text, at, sequence.length);
    }
    at += sequence.length;
  }
  return quoted + "\"";
}

std::string ShellWord(const std::string& text) {
  std::string word;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8::Sequence sequence = Utf8::At(text, at);
    if (UnfitForALine(sequence)) {
      // An apostrophe becomes "$(printf \\047)": the shell reduces the two backslashes to one, and
      // printf turns \047 into the character. The double quotes keep the result from being split
      // into words.
      word += "\"$(printf ";
      for (std::size_t byte = 0; byte < sequence.length; ++byte) {
        word += Numbered("\\\\%03o", static_cast<unsigned char>(text[at + byte]));
      }
      word += ")\"";
    } else {
      if (sequence.codePoint < 0x80 && !StandsAsItIs(text[at], shellSigns)) word += '\\';
      word.append(text, at, sequence.length);
    }
    at += sequence.length;
  }
  // Without the quotes an empty argument would vanish from the command and the next one would take
  // its place.
  return word.empty() ? "\"\"" : word;
}

std::string Printable(const std::string& text) {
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
    } else if (sequence.codePoint == '|') {
      plain += "\u00A6";
    } else {
      plain.append(text, at, sequence.length);
    }
    at += sequence.length;
  }
  return plain;
}

std::string UserName(uid_t uid) {
  const passwd* user = getpwuid(uid);
  // A uid without an account, as a file may keep after its owner is removed, is told by number.
  return user != nullptr ? std::string(user->pw_name) : "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* found = getgrgid(gid);
  return found != nullptr ? std::string(found->gr_name) : "gid " + std::to_string(gid);
}

std::string ModeText(mode_t mode) {
  char text[8];
  // The mask drops the file type, so 0100640 gives 0640; four digits and the end fit the buffer.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string Age(std::time_t seconds) {
  constexpr std::time_t minute = 60;
  constexpr std::time_t hour = 60 * minute;
  constexpr std::time_t day = 24 * hour;
  if (seconds < 0) seconds = 0;
  // A unit starts at two of itself: 119 stays "119 s", 120 is "2 min", 7199 is "119 min" and 7200
  // is "2 h". The divisions drop the remainder.
  if (seconds < 2 * minute) return std::to_string(seconds) + " s";
  if (seconds < 2 * hour) return std::to_string(seconds / minute) + " min";
  if (seconds < 2 * day) return std::to_string(seconds / hour) + " h";
  return std::to_string(seconds / day) + " d";
}

}  // namespace AgentUnix::LineText
