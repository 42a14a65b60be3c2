#pragma once

#include <optional>
#include <string>

#include "scheduler-client/LocalScheduler.h"
#include "scheduler-client/SchedulerRequests.h"

#include "check/Finding.h"
#include "check/Progress.h"

// The local scheduler answers, through its own socket or its port on this machine,
// never the server of the client configuration. A scheduler answers when it answers a request,
// not when its socket takes a connection: one stopped by SIGSTOP still takes them.
namespace AgentUnix::SchedulerCheck {

inline constexpr const char* name = "scheduler";

// Within seconds, which the check ends it at: each of its places gets a quarter of them to take
// a connection, and the first answer the rest. Hands on where it answered, when it does.
void Run(Check::Progress& progress, unsigned seconds);

// The place handed on, for the checks that ask the scheduler; nothing when it did not answer.
std::optional<LocalScheduler::Place> Answered(const std::string& handedOn);

// The finding when the check of the scheduler ran out of its seconds, waiting for what it said.
Check::Finding OutOfTime(const std::string& waitingFor, unsigned seconds);

// What a failed request says in a line: the scheduler's own words, for a refusal, quoted.
std::string Told(const SchedulerRequests::RequestFailed& failure);

// The finding of a check that needs the scheduler when it does not answer.
Check::Finding WithoutScheduler(const std::string& name);

// A connection to the place for a check that asks the scheduler, whose answers may take so many
// seconds each; empty when the place takes no connection now, which Unreachable then tells.
LibCups::Connection Reconnect(const LocalScheduler::Place& place, double seconds);
Check::Finding Unreachable(const std::string& name);

}  // namespace AgentUnix::SchedulerCheck
