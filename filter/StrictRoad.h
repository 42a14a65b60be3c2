#pragma once

#include <optional>

#include "common/CupsJob.h"
#include "common/CupsRun.h"
#include "filter/JobInvocation.h"
#include "filter/JobOutcome.h"
#include "filter/MultiPartBuffer.h"
#include "filter/ServiceWait.h"

namespace AgentUnix {

// The road of one run of the filter on a queue with strict accounting: nothing it prints has not
// been shown to the service and decided, in this run. The run is reported with its own backup and
// its own id, whatever the service knows of the job and whatever the job's options say; data that
// is not a PDF, or a queue that does not send its jobs to the agent, stops unprinted. Before each
// report the service is asked whether it knows the job, only to learn that it answers: while it
// does not, the run waits and asks again after a pause, without a backup lying in the spool folder;
// a report that gets no answer goes again, as a repeat of the run, once the service answers; all
// this until the scheduler's MaxJobTime comes near.
class StrictRoad {
 public:
  // wait: how long the run may still wait, which the job monitor's following of the outcomes uses
  // too.
  StrictRoad(const JobInvocation& job, const MultiPartBuffer& buffer, const ServiceWait& wait);

  // The steps that look at the job, then the first question to the service.
  JobOutcome FirstStep();
  // After a wait for the service: the question again; after the service answered it: the report.
  JobOutcome NextStep(JobOutcome::Action after);

 private:
  JobOutcome LookAtJob();
  JobOutcome AskWhetherAnswering();
  // The run's record is made for its first report, its backup for each; a failure to make either
  // stops the run.
  JobOutcome Report();

  const JobInvocation& job_;
  const MultiPartBuffer& buffer_;
  const ServiceWait& wait_;
  sCupsRun run_;
  std::optional<sCupsJob> record_;
};

}  // namespace AgentUnix
