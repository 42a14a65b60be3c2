#pragma once

#include "common/CupsRun.h"
#include "filter/JobInvocation.h"

namespace AgentUnix {

// The run this filter prints, as a strict queue's reports name it: a fresh id, what the scheduler
// says the run prints, and no report sent yet. Each run of the filter is a run of its own: the
// scheduler hands a filter nothing that tells one document of a job from the next, nor a restart
// from the first time, so only a report this run sent again is a repeat. Throws when the system
// gives no random bytes for the id.
sCupsRun BeginRun(const JobInvocation& job);

}  // namespace AgentUnix
