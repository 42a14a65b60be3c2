#pragma once

#include <string>

// A line of the check as it is printed, whatever went into it: valid UTF-8, one line, and no
// apostrophe, which an administrator would have to escape in a shell or a grep pattern. A byte
// that is no UTF-8 becomes U+FFFD, a control character (C0, DEL, C1, a line or paragraph
// separator, a direction mark) a space, an apostrophe the typographic one (U+2019). Outside
// text should have been quoted before (OutsideText.h); this is the last guard.
namespace AgentUnix::PlainText {

std::string Of(const std::string& text);

}  // namespace AgentUnix::PlainText
