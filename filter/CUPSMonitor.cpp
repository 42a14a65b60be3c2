#include "filter/CUPSMonitor.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/Log.h"
#include "common/Signals.h"
#include "filter/FilterConstants.h"
#include "filter/JobOutcome.h"
#include "filter/JobWithdrawal.h"
#include "filter/OpenRoad.h"
#include "filter/QueuePolicy.h"
#include "filter/ServiceWait.h"
#include "filter/StdOut.h"
#include "filter/StrictRoad.h"

namespace AgentUnix {
namespace {

// Until the reader of standard error, the scheduler's status pipe, has taken every line written
// to it, or a short while has passed. Standard error that is no pipe is not waited for.
void WaitUntilStandardErrorIsRead() {
  const auto deadline = std::chrono::steady_clock::now() + Constants::lineReadWait;
  int unread = 0;
  while (ioctl(STDERR_FILENO, FIONREAD, &unread) == 0 && unread > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Ends the filter with status 1, which the scheduler takes for a failed filter: the job stops
// (processing-stopped) and keeps its files until someone restarts or cancels it. The scheduler
// makes "Filter failed" the job's status when it sees the filter end before it has read an error
// line of the filter's: the line must be read first.
[[noreturn]] void EndAsFailedFilter() {
  WaitUntilStandardErrorIsRead();
  std::exit(1);
}

// A job that will never print is cancelled where the scheduler lets the filter ask: CUPS then ends
// the filter by a signal, and the job's status stays the line that told why. Where it does not,
// the job stops as a failed filter's.
[[noreturn]] void EndWithdrawn(const JobInvocation& job) {
  WaitUntilStandardErrorIsRead();
  if (JobWithdrawal::AskToCancel(job)) {
    Signals::SleepFully(Constants::holdBackWaitSeconds);
  }
  EndAsFailedFilter();
}

// Follows each outcome of the road's steps, and takes the road's next step while an outcome leads
// on; returns when the job goes on, and ends the filter when nothing of the job is passed on.
template <typename Road>
void Follow(Road& road, const JobInvocation& job, ServiceWait& wait) {
  JobOutcome outcome = road.FirstStep();
  for (;;) {
    const JobOutcome::Action followed = outcome.action;
    switch (FollowOutcome(std::move(outcome), job, wait)) {
      case AfterOutcome::NextStep:
        outcome = road.NextStep(followed);
        continue;
      case AfterOutcome::PassOn:
        return;
      case AfterOutcome::EndAsFailedFilter:
        EndAsFailedFilter();
      case AfterOutcome::Withdraw:
        EndWithdrawn(job);
    }
  }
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
  if (!policy.strict) {
    ServiceWait noLimit;
    OpenRoad road(job, buffer);
    Follow(road, job, noLimit);
    return;
  }
  ServiceWait wait = ServiceWait::For(job);
  StrictRoad road(job, buffer, wait);
  Follow(road, job, wait);
}

void CUPSMonitor::ProcessJob(MultiPartBuffer const* buffer, char** argv) {
  ProcessJob(*buffer, JobInvocation::Read(argv));
}

}  // namespace AgentUnix
