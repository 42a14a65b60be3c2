#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

// The words of the check's lines: text from outside quoted so that it cannot forge words, every
// line valid UTF-8 whatever went into it, and users, groups, modes and ages named as an
// administrator reads them.
namespace AgentUnix::LineText {

// The UTF-8 sequences of a text, one at a time, as the check's lines must hold them: a sequence
// that is not valid UTF-8 (a stray byte, an overlong form, a surrogate, beyond U+10FFFF, cut
// short) is one byte that stands for no character.
namespace Utf8 {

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

}  // namespace Utf8

// A line of the check as it is printed, whatever went into it: valid UTF-8, one line, no
// apostrophe, which an administrator would have to escape in a shell or a grep pattern, and no
// "|", where a monitoring engine takes the rest of the output for performance data. A byte that
// is no UTF-8 becomes U+FFFD, a control character (C0, DEL, C1, a line or paragraph separator, a
// direction mark) a space, an apostrophe the typographic one (U+2019), a "|" U+00A6. Outside
// text should have been quoted before (Quoted); this is the last guard.
std::string Printable(const std::string& text);

// Text from outside the check (a path, a process's executable, a queue's name or message, a
// user name, what the scheduler said) as it may stand inside one of the check's lines, so that it
// cannot forge words there: a listener at "a) of user zrk-agent, which decides every job; x (b"
// must not read as the check's own verdict. Text of letters, digits and the few signs of names,
// paths and URIs (. _ / : @ + - = % ~ # ? &) stands as it is; any other is put in double quotes,
// with a backslash before a quote or a backslash inside, and every byte or character that a line
// may not hold as it is shown by its number: \xHH for a byte that is no UTF-8, a C0 control or a
// "|" (\x7c), \uHHHH for a C1 control, a line separator or a direction mark. An apostrophe
// becomes U+2019.
std::string Quoted(const std::string& text);

// The text as one word of a shell command that an administrator pastes, into bash or sh alike:
// letters, digits, . _ / : @ + - = and the characters beyond ASCII stand as they are, and every
// other ASCII sign gets a backslash before it. What a line may not hold as it is (a "|", an
// apostrophe, a control character, a byte that is no UTF-8) is written as the shell's own
// printf of its octal numbers, in double quotes: "Q|2" is Q"$(printf \\174)"2. The pasted
// command then acts on that very name. A line feed is the one byte it cannot name (the shell
// drops it at the end of what printf writes); no queue's name holds one.
std::string ShellWord(const std::string& text);

// "root"; "uid 1234" for a user without a name.
std::string UserName(uid_t uid);
// "lp"; "gid 1234" for a group without a name.
std::string GroupName(gid_t gid);
// The permission bits in octal, special bits included: "0755", "1770".
std::string ModeText(mode_t mode);

// An age in the largest unit that still counts at least two: "45 s", "3 min", "5 h", "12 d". A
// time ahead of the clock counts as no age.
std::string Age(std::time_t seconds);

}  // namespace AgentUnix::LineText
