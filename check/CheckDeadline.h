#pragma once

// The end of the check when the scheduler does not finish answering in time: however the check
// waits (a scheduler that sends its answer a byte at a time keeps every single wait short), it
// then prints its own report of that, as text or as JSON, and ends with status 2, before the
// monitor that runs it gives up on it without a word.
namespace AgentUnix::CheckDeadline {

// From now, at most the seconds of Constants::checkDeadlineSeconds.
void Start(bool json);

// The scheduler is done with.
void Stop();

}  // namespace AgentUnix::CheckDeadline
