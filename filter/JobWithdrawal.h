#pragma once

#include "filter/JobInvocation.h"

// A strict queue's job that will never print ends, as far as the scheduler lets it: cancelled, so
// that nothing waits behind it, a CUPS client that forwards its jobs to the queue least of all; a
// job the scheduler stops instead holds such a client's queue until someone cancels it.
namespace AgentUnix::JobWithdrawal {

// Once what the job passed on before this run has reached the backend, asks the scheduler to
// cancel the job in its owner's name. True when it granted it: it then ends the filter by a
// signal. Otherwise tells why the job stays stopped, and how to clear it.
bool AskToCancel(const JobInvocation& job);

}  // namespace AgentUnix::JobWithdrawal
