/*
 * Turns the text of cupsd.conf into a limit in seconds, with a phrase that tells where the limit
 * came from. Read loads the file and passes its text to FromText, which looks up the last
 * MaxJobTime line and has ParseTimeValue work out the seconds. An unopened file, an absent
 * directive and a refused value end in SchedulerDefault, so a caller gets a Limit to work with in
 * these cases too, not an error.
 */
#include "scheduler/JobTimeLimit.h"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "scheduler/Directives.h"
#include "scheduler/SchedulerConstants.h"

namespace AgentUnix::JobTimeLimit {
namespace {

constexpr const char* directive = "MaxJobTime";

std::time_t UnitSeconds(char unit) {
  constexpr std::time_t minute = 60;
  constexpr std::time_t hour = 60 * minute;
  constexpr std::time_t day = 24 * hour;
  switch (std::tolower(static_cast<unsigned char>(unit))) {
    case 'w':
      return 7 * day;
    case 'd':
      return day;
    case 'h':
      return hour;
    case 'm':
      return minute;
    default:
      return 1;
  }
}

Limit SchedulerDefault(std::string why, std::string readFailure = {}) {
  return {Constants::cupsDefaultMaxJobTimeSeconds,
          fmt::format("the default MaxJobTime of CUPS, {} s, as {}", Constants::cupsDefaultMaxJobTimeSeconds, why),
          std::move(readFailure)};
}

}  // namespace

std::optional<std::time_t> ParseTimeValue(std::string_view value) {
  // A copy, because strtod needs a terminated string and a view need not end in one.
  const std::string text(value);
  char* units = nullptr;
  // As the scheduler: the number as far as it goes (none is 0), then one unit letter at most
  // decides, whatever follows it.
  const double number = std::strtod(text.c_str(), &units);
  if (text.empty()) return std::nullopt;
  if (*units != '\0' && std::strchr("wWdDhHmMsS", *units) == nullptr) return std::nullopt;
  // Written as a negated comparison so that NaN, which strtod accepts as a word, is refused along
  // with negative numbers.
  if (!(number >= 0.0) || number > INT_MAX) return std::nullopt;
  // The scheduler keeps the product in an int, after dropping the fraction.
  const double seconds = number * static_cast<double>(*units != '\0' ? UnitSeconds(*units) : 1);
  // "1.5h" gives 1.5 * 3600 = 5400; "h" alone gives 0, which means no limit; "20 m" is refused
  // above, as the blank is no unit letter.
  return seconds > INT_MAX ? std::nullopt : std::optional<std::time_t>(static_cast<std::time_t>(seconds));
}

Limit FromText(std::string_view cupsdConf, const std::string& path) {
  const std::optional<std::string> value = Directives::LastValue(cupsdConf, directive);
  if (!value) return SchedulerDefault(path + " names none");
  const std::optional<std::time_t> seconds = ParseTimeValue(*value);
  if (!seconds) return SchedulerDefault(fmt::format("the scheduler refuses MaxJobTime {} of {}", *value, path));
  return {*seconds, fmt::format("MaxJobTime {} of {}", *value, path), {}};
}

Limit Read() { return Read(Constants::cupsdConfPath); }

Limit Read(const std::string& cupsdConfPath) {
  std::ifstream file(cupsdConfPath);
  if (!file.is_open()) {
    // A missing file is an ordinary case and leaves readFailure empty; other causes fill it, so
    // that the caller can report them.
    if (errno == ENOENT) return SchedulerDefault(cupsdConfPath + " is missing");
    const std::string readFailure = cupsdConfPath + " cannot be read: " + std::strerror(errno);
    return SchedulerDefault(readFailure, readFailure);
  }
  std::ostringstream content;
  content << file.rdbuf();
  return FromText(content.str(), cupsdConfPath);
}

}  // namespace AgentUnix::JobTimeLimit
