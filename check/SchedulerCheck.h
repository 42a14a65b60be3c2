#pragma once

#include "check/Finding.h"
#include "scheduler/LocalScheduler.h"

// Check 1: the local scheduler answers, through its own socket or its port on this machine,
// never the server of the client configuration.
namespace AgentUnix::SchedulerCheck {

Check::Finding Of(const LocalScheduler::Reached& scheduler);

// The finding of a check that needs the scheduler when it does not answer.
Check::Finding WithoutScheduler(const char* name);

}  // namespace AgentUnix::SchedulerCheck
