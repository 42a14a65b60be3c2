#pragma once

// The last guard of the check's time: the checks themselves end at their deadline whatever they
// wait for (SideBySide.h), so this fires only when the report cannot be written out in time (a
// monitor that no longer reads it). The check then says so on standard error and ends with
// status 3, UNKNOWN. It holds whatever the program was started with: SIGALRM is unblocked.
namespace AgentUnix::CheckDeadline {

// From now, at most the seconds.
void Start(unsigned seconds);

// The report is out.
void Stop();

}  // namespace AgentUnix::CheckDeadline
