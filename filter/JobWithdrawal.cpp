#include "filter/JobWithdrawal.h"

#include <unistd.h>

#include <chrono>
#include <string>

#include "scheduler-client/LocalScheduler.h"
#include "scheduler-client/SchedulerRequests.h"

#include "common/Log.h"
#include "filter/FilterConstants.h"
#include "filter/Pipes.h"

namespace AgentUnix::JobWithdrawal {
namespace {

// The job's earlier documents went into the pipe on standard output, which the backend reads for
// the whole job; a cancelled job's backend finishes what it read but no more, so the pipe must be
// empty first. True once it is, or when standard output is no pipe.
bool EarlierDocumentsTaken() {
  return ReadWithin(STDOUT_FILENO, Constants::withdrawalDrainWait, std::chrono::milliseconds(20));
}

void TellStaysStopped(const JobInvocation& job, const std::string& why) {
  Log::CupsWarning(
      "{} stays stopped, and a CUPS client that forwards jobs to the queue waits behind it: {}; clear it: "
      "cancel {}",
      job.name, why, job.jobId);
}

}  // namespace

bool AskToCancel(const JobInvocation& job) {
  try {
    if (!EarlierDocumentsTaken()) {
      TellStaysStopped(job, "the backend has not taken the job's earlier documents yet");
      return false;
    }
    LocalScheduler::ConnectResult scheduler =
        LocalScheduler::Connect(Constants::withdrawalConnectMilliseconds, Constants::withdrawalAnswerSeconds);
    if (scheduler.state != LocalScheduler::ConnectResult::State::Answering) {
      TellStaysStopped(job, "the scheduler takes no connection");
      return false;
    }
    SchedulerRequests::CancelJobForItsOwner(scheduler.connection.get(), std::stoi(job.jobId), job.user);
    return true;
  } catch (const std::exception& error) {
    TellStaysStopped(job, error.what());
    return false;
  }
}

}  // namespace AgentUnix::JobWithdrawal
