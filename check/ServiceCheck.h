#pragma once

#include <chrono>

#include "check/Finding.h"
#include "check/Progress.h"

// Something listens where the filter and the notifier reach the print agent service
// (127.0.0.1:56564). Only a TCP connection is made: any request would be a job or an event to
// the service. The check also tells the socket's user, and run as root which process holds the
// port, searched until the deadline: whatever holds it decides every job, so one of a login user
// (LoginUsers.h) is a warning. Nothing there is a warning that says what becomes of the jobs of
// open queues and of strict ones.
namespace AgentUnix::ServiceCheck {

inline constexpr const char* name = "service";

void Run(Check::Progress& progress, std::chrono::steady_clock::time_point deadline);

}  // namespace AgentUnix::ServiceCheck
