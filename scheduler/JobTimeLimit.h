#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// How long the scheduler lets a job be processing before it cancels it ("Canceling stuck job after
// N seconds"): MaxJobTime of cupsd.conf, read the scheduler's way. The scheduler starts counting
// when the job starts processing, and stops when the job's processing ends, however it ends: a
// job that stopped is never cancelled for its time. A job's own job-cancel-after, which a user may
// set, takes the place of MaxJobTime for that job; no filter is told it.
namespace AgentUnix::JobTimeLimit {

struct Limit {
  std::time_t seconds = 0;  // 0: the scheduler cancels no job for its time
  // Where the value comes from, for the administrator's lines: "MaxJobTime 20 of
  // /etc/cups/cupsd.conf", "the default MaxJobTime of CUPS, 10800 s, as /etc/cups/cupsd.conf names
  // none". No apostrophe: error_log would write it with a backslash before it.
  std::string whence;
  // Why cupsd.conf could not be read; the scheduler's default stands in then. Empty when it was read.
  std::string readFailure;
};

// A time value as the scheduler reads it: a number, perhaps with a fraction, and an optional unit
// w, d, h, m or s (either case). Nothing for what the scheduler refuses (which leaves its default).
std::optional<std::time_t> ParseTimeValue(std::string_view value);

// The limit that cupsd.conf's text sets; path names it in whence.
Limit FromText(std::string_view cupsdConf, const std::string& path);

// The limit of the local scheduler's cupsd.conf.
Limit Read();
Limit Read(const std::string& cupsdConfPath);

}  // namespace AgentUnix::JobTimeLimit
