#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/Finding.h"

// The figures of a run of the check that a monitoring engine graphs and alerts on: how many lines
// of each status, what the checks measured of the print server (the jobs that wait for the
// service or stopped after waiting, the backups, the longest wait) and the check's own time.
// The text report gives them after its first line's "|" in the monitoring plugins' form,
//   label=value[unit];warn;crit;min;max
// separated by blanks; the JSON report as an object of the same labels. A figure a check could
// not tell (the scheduler does not answer, the check ran out of time) is "U", null in JSON.
namespace AgentUnix::Figures {

// The labels of what the checks measure, as they tell it (Check::Progress::Measured).
inline constexpr const char* waitingJobs = "waiting_jobs";
inline constexpr const char* stoppedJobs = "stopped_jobs";
inline constexpr const char* backups = "backups";
inline constexpr const char* longestWait = "longest_wait";

// What the checks measured, by label.
using Measured = std::map<std::string, long>;

struct Figure {
  std::string label;
  std::optional<double> value;  // nothing when it could not be told
  std::string unit;             // "s", or none
  int decimals = 0;
  std::string warn;  // the thresholds beyond which the check itself is WARNING or CRITICAL
  std::string crit;
  std::optional<double> max;  // the least is 0 for all
};

// Every figure, in the order they are given: the lines by status, what was measured, and the
// check's own seconds within its time (-t).
std::vector<Figure> Of(const Check::Findings& findings, const Measured& measured, double seconds,
                       unsigned limitSeconds);

// The value as the figure is given: "7", "0.412", or "U".
std::string ValueText(const Figure& figure);

// "checks_ok=7;;;0;8 checks_warning=1;0;;0;8 ... time=0.412s;;;0;45".
std::string PerformanceData(const std::vector<Figure>& figures);

}  // namespace AgentUnix::Figures
