#pragma once

#include <string>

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

  // True for the actions after which the job monitor has a next step.
  bool LeadsOn() const { return action == Action::Report || action == Action::WaitForService; }
};

// The one place that acts on the outcome and tells the administrator about it, the queue's alert
// included. Returns when the job goes on, with its backup removed, and after a step that leads on
// (a wait has then passed); ends the process with status 1 when the job is held back (its backup
// kept for the service) or stops.
void FollowOutcome(JobOutcome outcome, const JobInvocation& job, ServiceWait& wait);

}  // namespace AgentUnix
