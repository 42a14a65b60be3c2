#pragma once

#include <exception>
#include <optional>
#include <string>

#include "common/JobReportAnswer.h"
#include "filter/BackupFile.h"
#include "filter/JobInvocation.h"
#include "filter/ServiceWait.h"

namespace AgentUnix {

// What becomes of one job, as the job monitor decided it: what the filter does with it next. Most
// actions end the job monitor's work; two lead to its next step: the report of a job the service
// does not know, and a strict queue's wait for a service that cannot be asked, after which the
// service is asked again.
struct JobOutcome {
  enum class Action {
    PassOn,            // not the agent's, known to it, or let go on by it
    PassOnUndecided,   // reported, but no decision came: it goes on (open queues)
    PassOnUnreported,  // it could not be reported: it goes on (open queues)
    HoldBack,          // held back by the service, or by an answer that cannot be read
    Stop,              // it does not print, and the filter ends (strict queues)
    Report,            // next: the service answered and does not know the job, which it is told of
    WaitForService,    // next: the service cannot be asked (strict queues); it is asked again later
  };
  Action action = Action::PassOn;
  // Why a strict queue's job stops.
  enum class StopReason {
    NotPdf,        // its data is not a PDF: the service cannot account for it
    Unreportable,  // its report cannot be made (failure tells why)
    TimeIsUp,      // it waited as long as the scheduler lets it be processing
    NotTheAgents,  // its queue does not send its jobs to the agent's printer (no zrk:// in its URI)
  };
  StopReason stopReason = StopReason::NotPdf;
  // What went wrong, in the administrator's words; empty when nothing did.
  std::string failure;
  // PassOnUnreported: the text of the system's own " Failed to process job." line.
  std::string systemLine;
  // The service could not be reached: the queue's alert goes up.
  bool serviceUnreachable = false;
  // The service answered the question whether it knows the job: the queue's alert goes, if it has it.
  bool serviceReached = false;
  // The job's backup, while it was reported.
  BackupFile backup;

  static JobOutcome PassOn(BackupFile backup = {});
  static JobOutcome Known();
  // failure: why the answer counts as "not known", when it was one beyond the bounds.
  static JobOutcome ToReport(std::string failure = {});
  static JobOutcome Undecided(BackupFile backup, std::string failure);
  static JobOutcome Unreported(std::string systemLine, std::string failure, bool serviceUnreachable);
  static JobOutcome HoldBack(BackupFile backup, std::string failure = {});
  static JobOutcome Stop(StopReason reason, std::string failure = {});
  static JobOutcome WaitForService(std::string failure);
  // What the answer to the job's report makes of it: it goes on or is held back, with its backup;
  // nothing when no answer came.
  static std::optional<JobOutcome> OfAnswer(const IPC::JobReportAnswer& answer, BackupFile& backup);
};

// A step of a road, with what a failure on the way makes of the job.
template <typename Step, typename OnFailure>
JobOutcome Guarded(const Step& step, const OnFailure& onFailure) {
  try {
    return step();
  } catch (const std::exception& error) {
    return onFailure(error);
  }
}

// What the job monitor does once it followed an outcome.
enum class AfterOutcome {
  NextStep,           // the outcome leads on: the road's next step (after a wait, if it was one)
  PassOn,             // the job goes on: its data is written out
  EndAsFailedFilter,  // nothing is passed on and the filter ends with status 1
  Withdraw,           // a strict queue's job that will never print: it is cancelled where it can be
};

// The one place that acts on the outcome and tells the administrator about it, the queue's alert
// included: removes the backup of a job that goes on, keeps it for the service when the job is
// held back, waits out the pause before a strict queue's next attempt and the time CUPS has to stop
// a held-back job. It ends nothing: what comes next, it hands back. A strict queue's job that
// waited as long as it may stays stopped, to be restarted once the service is back; one that
// cannot print at all is withdrawn.
AfterOutcome FollowOutcome(JobOutcome outcome, const JobInvocation& job, ServiceWait& wait);

}  // namespace AgentUnix
