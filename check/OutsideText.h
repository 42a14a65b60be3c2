#pragma once

#include <string>

// Text from outside the check (a path, a process's executable, a queue's name or message, a
// user name, what the scheduler said) as it may stand inside one of the check's lines, so that it
// cannot forge words there: a listener at "a) of user zrk-agent, which decides every job; x (b"
// must not read as the check's own verdict. Text of letters, digits and the few signs of names,
// paths and URIs (. _ / : @ + - = % ~ # ? &) stands as it is; any other is put in double quotes,
// with a backslash before a quote or a backslash inside, and every byte or character that a line
// may not hold as it is shown by its number: \xHH for a byte that is no UTF-8 or a C0 control,
// \uHHHH for a C1 control, a line separator or a direction mark. An apostrophe becomes U+2019.
namespace AgentUnix::OutsideText {

std::string Quoted(const std::string& text);

// The text as one word of a shell command that an administrator pastes: letters, digits and
// . _ / : @ + - = stand as they are, every other ASCII character gets a backslash before it. The
// pasted command then acts on that very name ("cupsenable Q\|2").
std::string ShellWord(const std::string& text);

}  // namespace AgentUnix::OutsideText
