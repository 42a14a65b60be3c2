#pragma once

#include <cups/http.h>

#include <string>

#include "check/Finding.h"
#include "check/Progress.h"

// Every queue whose device URI holds zrk:// sends its PDF through zrk-filter the
// current driver's way, accepts jobs, is enabled and carries no alert of jobs that could not
// reach the service; one line per queue, and a warning when there is none. A queue's line is made
// of parts, each seen or a flaw with what to do about it (QueueLine.h); a new part is one more call
// in OfQueue.
// Without such a queue it tells whether the zrk backend is there, which lpadmin needs to make one.
namespace AgentUnix::QueuesCheck {

inline constexpr const char* noQueueName = "queues";

void Run(http_t* connection, Check::Progress& progress);

}  // namespace AgentUnix::QueuesCheck
