/*
 * Turns a count of seconds into a whole number and one unit, dropping the remainder.
 */
#include "check/Age.h"

namespace AgentUnix::Age {

std::string Text(std::time_t seconds) {
  constexpr std::time_t minute = 60;
  constexpr std::time_t hour = 60 * minute;
  constexpr std::time_t day = 24 * hour;
  if (seconds < 0) seconds = 0;
  if (seconds < 2 * minute) return std::to_string(seconds) + " s";
  // 119 s stay seconds, 120 s become "2 min", and 7199 s still read "119 min".
  if (seconds < 2 * hour) return std::to_string(seconds / minute) + " min";
  if (seconds < 2 * day) return std::to_string(seconds / hour) + " h";
  return std::to_string(seconds / day) + " d";
}

}  // namespace AgentUnix::Age
