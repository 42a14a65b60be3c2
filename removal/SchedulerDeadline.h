#pragma once

// The end of the removal's helper when the scheduler does not finish answering in time: however
// the program waits (a scheduler that sends its answer a byte at a time keeps every single wait
// short), it then says so on standard error and ends with status 1, so the package's removal stops
// with the notifier's subscriptions still in place rather than wait without end.
namespace AgentUnix::SchedulerDeadline {

// From now, at most the seconds of Constants::removalSchedulerDeadlineSeconds.
void Start();

// The scheduler is done with.
void Stop();

}  // namespace AgentUnix::SchedulerDeadline
