#pragma once

#include <ctime>
#include <string>

// An age as an administrator reads it, in the largest unit that still counts at least two:
// "45 s", "3 min", "5 h", "12 d". A time ahead of the clock counts as no age.
namespace AgentUnix::Age {

std::string Text(std::time_t seconds);

}  // namespace AgentUnix::Age
