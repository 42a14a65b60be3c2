#pragma once

#include <string>

#include "filter/BackupFile.h"
#include "filter/JobInvocation.h"

namespace AgentUnix {

// What becomes of one job, as the job monitor decided it.
struct JobOutcome {
  enum class Road {
    PassOn,            // not the agent's, known to it, or let go on by it
    PassOnUndecided,   // reported, but no decision came: it goes on
    PassOnUnreported,  // it could not be reported: it goes on
    HoldBack,          // held back by the service, or by an answer that cannot be read
  };
  Road road = Road::PassOn;
  // What went wrong, in the administrator's words; empty when nothing did.
  std::string failure;
  // PassOnUnreported: the text of the system's own " Failed to process job." line.
  std::string systemLine;
  // The service could not be reached: the queue's alert goes up.
  bool serviceUnreachable = false;
  // The job's backup, while it was reported.
  BackupFile backup;

  static JobOutcome PassOn(BackupFile backup = {});
  static JobOutcome Undecided(BackupFile backup, std::string failure);
  static JobOutcome Unreported(std::string systemLine, std::string failure, bool serviceUnreachable);
  static JobOutcome HoldBack(BackupFile backup, std::string failure = {});
};

// The one place that acts on the outcome and tells the administrator about it. Returns when the
// job goes on, with its backup removed; ends the process, with status 1 and the backup kept for
// the service, when it is held back.
void FollowOutcome(JobOutcome outcome, const JobInvocation& job);

}  // namespace AgentUnix
