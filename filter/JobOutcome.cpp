#include "filter/JobOutcome.h"

#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/Log.h"
#include "common/Signals.h"
#include "filter/FilterConstants.h"
#include "filter/QueueAlert.h"

namespace AgentUnix {
namespace {

// A line about the service's answer that cannot be built (no memory left) changes nothing of
// what the answer makes of the job.
template <typename Tell>
void TellQuietly(const Tell& tell) noexcept {
  try {
    tell();
  } catch (const std::exception&) {
  }
}

// Until the reader of standard error, the scheduler's status pipe, has taken every line written
// to it, or a short while has passed. Standard error that is no pipe is not waited for.
void WaitUntilStandardErrorIsRead() {
  const auto deadline = std::chrono::steady_clock::now() + Constants::lineReadWait;
  int unread = 0;
  while (ioctl(STDERR_FILENO, FIONREAD, &unread) == 0 && unread > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A held-back job is not passed on. CUPS is expected to stop the filter during the wait (it
// cancels the job); if it does not, the job ends as a failed filter. Signals that interrupt the
// wait without ending the process do not shorten it.
[[noreturn]] void WaitToBeStopped(const JobInvocation& job, const std::string& backup) {
  TellQuietly([&] { Log::CupsInfo("{} is held back by the print agent", job.name); });
  Log::Debug(" Job canceled. Waiting for sigkill/sigterm signal");
  Signals::SleepFully(Constants::holdBackWaitSeconds);
  TellQuietly([&] {
    Log::CupsError("{} stops: it was held back and nobody cancelled it within {} s; {}", job.name,
                   Constants::holdBackWaitSeconds,
                   backup.empty() ? std::string("it has no backup")
                                  : fmt::format("its backup stays at {} until CUPS starts again", backup));
  });
  // The scheduler makes "Filter failed" the job's status when it sees the filter end before it has
  // read an error line of the filter's: the line must be read first.
  WaitUntilStandardErrorIsRead();
  std::exit(1);
}

}  // namespace

JobOutcome JobOutcome::PassOn(BackupFile backup) {
  JobOutcome outcome;
  outcome.backup = std::move(backup);
  return outcome;
}

JobOutcome JobOutcome::Undecided(BackupFile backup, std::string failure) {
  JobOutcome outcome;
  outcome.road = Road::PassOnUndecided;
  outcome.failure = std::move(failure);
  outcome.serviceUnreachable = true;
  outcome.backup = std::move(backup);
  return outcome;
}

JobOutcome JobOutcome::Unreported(std::string systemLine, std::string failure, bool serviceUnreachable) {
  JobOutcome outcome;
  outcome.road = Road::PassOnUnreported;
  outcome.systemLine = std::move(systemLine);
  outcome.failure = std::move(failure);
  outcome.serviceUnreachable = serviceUnreachable;
  return outcome;
}

JobOutcome JobOutcome::HoldBack(BackupFile backup, std::string failure) {
  JobOutcome outcome;
  outcome.road = Road::HoldBack;
  outcome.failure = std::move(failure);
  outcome.backup = std::move(backup);
  return outcome;
}

void FollowOutcome(JobOutcome outcome, const JobInvocation& job) {
  switch (outcome.road) {
    case JobOutcome::Road::PassOn:
      return;
    case JobOutcome::Road::PassOnUndecided:
      TellQuietly([&] {
        Log::CupsWarning("{} is printed without a decision of the service: {}", job.name, outcome.failure);
        if (outcome.serviceUnreachable) QueueAlert::ServiceUnreachable();
      });
      return;
    case JobOutcome::Road::PassOnUnreported:
      // The job monitor's own failure: a line that cannot be built here ends the filter.
      Log::Error(" Failed to process job. {}", outcome.systemLine);
      Log::CupsWarning("{} is printed without being reported: {}", job.name, outcome.failure);
      if (outcome.serviceUnreachable) {
        QueueAlert::ServiceUnreachable();
      }
      return;
    case JobOutcome::Road::HoldBack:
      if (!outcome.failure.empty()) {
        TellQuietly([&] { Log::CupsError("{} is held back: {}", job.name, outcome.failure); });
      }
      WaitToBeStopped(job, outcome.backup.KeepForService());
  }
}

}  // namespace AgentUnix
