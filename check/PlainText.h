#pragma once

#include <string>

// Text from outside the check (a queue's name or message, a process's executable) as it may
// stand in one of the check's lines: one line, and no apostrophe, which an administrator would
// have to escape in a shell or a grep pattern. An apostrophe becomes the typographic one (U+2019),
// every control character a space.
namespace AgentUnix::PlainText {

std::string Of(const std::string& text);

}  // namespace AgentUnix::PlainText
