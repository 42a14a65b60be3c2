/*
 * Makes foreign text fit to stand in a report line or in a shell command. Quoted leaves plain text
 * alone and otherwise walks it one UTF-8 sequence at a time; ShellWord works byte by byte with a
 * shorter list of signs. Both rest on StandsAsItIs, which compares characters directly and so does
 * not depend on the locale.
 */
#include "check/OutsideText.h"

#include <cstdio>
#include <string_view>

#include "check/Utf8.h"

namespace AgentUnix::OutsideText {
namespace {

// The signs that stand as they are in a line, and those of them that mean nothing to a shell.
constexpr std::string_view lineSigns = "._/:@+-=%~#?&";
constexpr std::string_view shellSigns = "._/:@+-=";

bool StandsAsItIs(char c, std::string_view signs) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         signs.find(c) != std::string_view::npos;
}

// Empty text answers false, so that Quoted shows it as a pair of quotes and leaves no gap in the
// line.
bool AllStandAsTheyAre(const std::string& text) {
  for (const char c : text) {
    if (!StandsAsItIs(c, lineSigns)) return false;
  }
  return !text.empty();
}

// Twelve bytes are enough: a backslash, a letter, at most eight hex digits and the terminator make
// eleven.
std::string Numbered(const char* format, unsigned value) {
  char number[12];
  std::snprintf(number, sizeof number, format, value);
  return number;
}

}  // namespace

std::string Quoted(const std::string& text) {
  if (AllStandAsTheyAre(text)) return text;
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const Utf8::Sequence sequence = Utf8::At(text, at);
    if (!sequence.valid || sequence.codePoint < 0x20 || sequence.codePoint == 0x7F) {
      // The cast matters where char is signed: byte 0xE9 must give \xe9, not \xffffffe9.
      quoted += Numbered("\\x%02x", static_cast<unsigned char>(text[at]));
    } else if (Utf8::IsControl(sequence.codePoint)) {
      quoted += Numbered("\\u%04x", static_cast<unsigned>(sequence.codePoint));
    } else if (sequence.codePoint == '"' || sequence.codePoint == '\\') {
      quoted += '\\';
      quoted += text[at];
    } else if (sequence.codePoint == '\'') {
      quoted += "\u2019";
    } else {
      quoted.append(text, at, sequence.length);
    }
    // The loop ends only if the length is at least one, for an invalid sequence too.
    at += sequence.length;
  }
  return quoted + "\"";
}

std::string ShellWord(const std::string& text) {
  std::string word;
  for (const char c : text) {
    // Bytes from 0x80 up get no backslash, which would otherwise split a UTF-8 character.
    if (!StandsAsItIs(c, shellSigns) && static_cast<unsigned char>(c) < 0x80) word += '\\';
    word += c;
  }
  return word.empty() ? "\"\"" : word;
}

}  // namespace AgentUnix::OutsideText
