#include "scheduler-client/TimeValue.h"

#include <locale.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "scheduler-client/Directives.h"

namespace AgentUnix::TimeValue {
namespace {

constexpr double minute = 60;
constexpr double hour = 60 * minute;
constexpr double day = 24 * hour;
constexpr double week = 7 * day;

bool IsOff(std::string_view value) {
  for (const std::string_view word : {"false", "off", "disabled", "no"}) {
    if (Directives::EqualIgnoringCase(value, word)) return true;
  }
  return false;
}

// The seconds of one of the unit letter, or nothing for any other letter.
std::optional<double> UnitSeconds(char unit) {
  switch (unit) {
    case 'w':
    case 'W':
      return week;
    case 'd':
    case 'D':
      return day;
    case 'h':
    case 'H':
      return hour;
    case 'm':
    case 'M':
      return minute;
    default:
      return std::nullopt;
  }
}

// The number at the start of the text as strtod reads it in the C locale, whichever locale the
// program runs in (the filter takes its environment's, where a comma may mark a fraction), and
// where it ends.
double CNumber(const std::string& text, const char** end) {
  char* stop = nullptr;
  // The C locale needs no memory: glibc hands out its own.
  const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const double number = cLocale != static_cast<locale_t>(nullptr) ? strtod_l(text.c_str(), &stop, cLocale)
                                                                  : std::strtod(text.c_str(), &stop);
  if (cLocale != static_cast<locale_t>(nullptr)) freelocale(cLocale);
  *end = stop;
  return number;
}

}  // namespace

std::optional<std::time_t> Seconds(std::string_view value) {
  if (IsOff(value)) return 0;
  if (value.empty() || value[0] < '0' || value[0] > '9') return std::nullopt;
  const std::string text(value);
  const char* units = nullptr;
  double seconds = CNumber(text, &units);
  if (*units != '\0') {
    const std::optional<double> unit = UnitSeconds(*units);
    if (!unit) return std::nullopt;
    seconds *= *unit;
  }
  if (!(seconds >= 0.0 && seconds <= INT_MAX)) return std::nullopt;
  return static_cast<std::time_t>(static_cast<int>(seconds));
}

}  // namespace AgentUnix::TimeValue
