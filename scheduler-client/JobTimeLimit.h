#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "posix/ReadFile.h"

// How long the scheduler lets a job be processing before it cancels it ("Canceling stuck job after
// N seconds"): MaxJobTime of cupsd.conf, read the scheduler's way. The scheduler starts counting
// when the job starts processing, and stops when the job's processing ends, however it ends: a
// job that stopped is never cancelled for its time. A job's own job-cancel-after, which a user may
// set, takes the place of MaxJobTime for that job; no filter is told it.
// The scheduler takes the last MaxJobTime line outside the <Location> and <Policy> blocks whose
// value it accepts (scheduler-client/TimeValue.h), and leaves the one before when it refuses a later one;
// none gives its default, 3 h. It reads cupsd.conf when it starts: this is what the file says now.
// (CUPS 2.4.2 does not start at all from a file with a refused value, unless cups-files.conf
// says FatalErrors none; 2.4.10 starts, and takes the earlier value.)
namespace AgentUnix::JobTimeLimit {

struct Limit {
  std::time_t seconds = 0;  // 0: the scheduler cancels no job for its time
  // Where the value comes from, for the administrator's lines, as a noun phrase that reads right
  // inside a sentence ("waits at most as long as WHENCE allows"): the line that sets it, with what
  // it makes in seconds, or the scheduler's default and why, within parentheses:
  //   MaxJobTime 20 of /etc/cups/cupsd.conf
  //   MaxJobTime 1.5h of /etc/cups/cupsd.conf (5400 s)
  //   MaxJobTime off of /etc/cups/cupsd.conf (no limit)
  //   MaxJobTime 30 of /etc/cups/cupsd.conf (the scheduler refuses the later MaxJobTime bogus)
  //   the default MaxJobTime of CUPS (10800 s; /etc/cups/cupsd.conf names none)
  //   the default MaxJobTime of CUPS (10800 s; the scheduler refuses MaxJobTime 20sec in /etc/cups/cupsd.conf)
  //   the default MaxJobTime of CUPS (10800 s; /etc/cups/cupsd.conf is missing)
  //   the default MaxJobTime of CUPS (10800 s; /etc/cups/cupsd.conf cannot be read: Permission denied)
  // No apostrophe: error_log would write it with a backslash before it. The file's own text in it
  // has its control characters as blanks.
  std::string whence;
  // Why cupsd.conf could not be read ("/etc/cups/cupsd.conf cannot be read: Permission denied");
  // the scheduler's default stands in then. Empty when it was read, or is missing.
  std::string readFailure;
};

// The limit that cupsd.conf's text sets; path names it in whence.
Limit FromText(std::string_view cupsdConf, const std::string& path);

// The limit of the local scheduler's cupsd.conf.
Limit Read();
Limit Read(const std::string& cupsdConfPath);
// The same of the file as it was read from path, for a reader that needs more of it.
Limit Of(const Posix::FileText& file, const std::string& path);

}  // namespace AgentUnix::JobTimeLimit
