#include "filter/CUPSMonitor.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "common/Log.h"
#include "common/Signals.h"
#include "filter/ChunkWriter.h"
#include "filter/FilterConstants.h"
#include "filter/JobOutcome.h"
#include "filter/JobWithdrawal.h"
#include "filter/OpenRoad.h"
#include "filter/Pipes.h"
#include "filter/QueuePolicy.h"
#include "filter/ServiceWait.h"
#include "filter/StrictRoad.h"

namespace AgentUnix {
namespace {

// Until the reader of standard error, the scheduler's status pipe, has taken every line written
// to it, or a short while has passed. Standard error that is no pipe is not waited for.
void WaitUntilStandardErrorIsRead() {
  ReadWithin(STDERR_FILENO, Constants::lineReadWait, std::chrono::milliseconds(5));
}

// Follows each outcome of the road's steps, and takes the road's next step while an outcome leads
// on; returns the last: the job goes on, or nothing of it is passed on.
template <typename Road>
AfterOutcome Follow(Road& road, const JobInvocation& job, ServiceWait& wait) {
  JobOutcome outcome = road.FirstStep();
  for (;;) {
    const JobOutcome::Action followed = outcome.action;
    const AfterOutcome after = FollowOutcome(std::move(outcome), job, wait);
    if (after != AfterOutcome::NextStep) return after;
    outcome = road.NextStep(followed);
  }
}

// The road the queue's choice takes the job.
AfterOutcome FollowRoad(const MultiPartBuffer& buffer, const JobInvocation& job, const QueuePolicy& policy) {
  if (!policy.strict) {
    ServiceWait noLimit;
    OpenRoad road(job, buffer);
    return Follow(road, job, noLimit);
  }
  ServiceWait wait = ServiceWait::For(job);
  StrictRoad road(job, buffer, wait);
  return Follow(road, job, wait);
}

}  // namespace

int CUPSMonitor::ProcessFilter(MultiPartBuffer const* buffer, const JobInvocation& job) {
  try {
    ProcessJob(*buffer, job);
    if (buffer->TotalSize != 0) {
      if (const int error = WriteJobData(*buffer)) {
        Log::Error(" Failed to write job data: {}", std::strerror(error));
        Log::CupsError("{} stops: its data cannot be passed on to the next filter: {}", job.name, std::strerror(error));
        return 1;
      }
    }
    return 0;
  } catch (const std::exception& error) {
    Log::Error(" {}", error.what());
    Log::CupsError("{} stops: {}", job.name, error.what());
    return 1;
  }
}

int CUPSMonitor::ProcessFilter(MultiPartBuffer const* buffer, int /*argc*/, char** argv) {
  return ProcessFilter(buffer, JobInvocation::Read(argv));
}

void CUPSMonitor::ProcessJob(const MultiPartBuffer& buffer, const JobInvocation& job) {
  const QueuePolicy policy = QueuePolicy::FromPpd(job.ppd);
  if (!policy.whyPpdUnread.empty()) {
    Log::CupsWarning("{} is handled as a job of a strict queue: {}", job.name, policy.whyPpdUnread);
  }
  const AfterOutcome last = FollowRoad(buffer, job, policy);
  if (last == AfterOutcome::PassOn) return;
  // Nothing of the job is passed on. The scheduler makes "Filter failed" the job's status when it
  // sees the filter end before it has read an error line of the filter's: the lines go first.
  WaitUntilStandardErrorIsRead();
  // A job that will never print is cancelled where the scheduler lets the filter ask: CUPS then
  // ends the filter by a signal, and the job's status stays the line that told why.
  if (last == AfterOutcome::Withdraw && JobWithdrawal::AskToCancel(job)) {
    Signals::SleepFully(Constants::holdBackWaitSeconds);
  }
  WaitUntilStandardErrorIsRead();
  // Status 1, which the scheduler takes for a failed filter: the job stops (processing-stopped)
  // and keeps its files until someone restarts or cancels it.
  std::exit(1);
}

void CUPSMonitor::ProcessJob(MultiPartBuffer const* buffer, char** argv) {
  ProcessJob(*buffer, JobInvocation::Read(argv));
}

}  // namespace AgentUnix
