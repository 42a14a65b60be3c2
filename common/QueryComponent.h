#pragma once

#include <string>

namespace AgentUnix::IPC {

// Percent-encodes text for use as one query component: the unreserved characters (letters,
// digits, '-', '.', '_', '~') stay, every other byte becomes '%' and two upper-case hex digits.
std::string EncodeQueryComponent(const std::string& text);

}  // namespace AgentUnix::IPC
