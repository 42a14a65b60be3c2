#pragma once

#include <cups/http.h>

#include "check/Finding.h"

// Check 4: every queue whose device URI holds zrk:// sends its PDF through zrk-filter the
// current driver's way, accepts jobs, is enabled and carries no alert of jobs that could not
// reach the service; one line per queue, and a warning when there is none.
namespace AgentUnix::QueuesCheck {

inline constexpr const char* noQueueName = "queues";

Check::Findings Of(http_t* connection);

}  // namespace AgentUnix::QueuesCheck
