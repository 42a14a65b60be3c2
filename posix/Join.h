#pragma once

#include <string>
#include <vector>

// Texts joined into one, as the programs' lines list things ("a, b", "x and y").
namespace AgentUnix::Posix {

// The texts in their order, the separator between each and the text before it; nothing comes
// before the first text that is not empty, so the result never starts with a separator.
std::string Joined(const std::vector<std::string>& texts, const std::string& separator);

}  // namespace AgentUnix::Posix
