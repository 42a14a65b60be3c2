#pragma once

#include "filter/JobInvocation.h"
#include "filter/JobOutcome.h"
#include "filter/MultiPartBuffer.h"

namespace AgentUnix {

// The road of a job on an open queue (the shipped model and the raw-jobs model): a job that is the
// agent's and that the service does not know is reported; one that cannot be reported prints
// unreported, and the already-processed tag is trusted.
class OpenRoad {
 public:
  OpenRoad(const JobInvocation& job, const MultiPartBuffer& buffer) : job_(job), buffer_(buffer) {}

  // The steps that look at the job, then the question whether the service knows it.
  JobOutcome FirstStep() const;
  // After an outcome that leads on: the report of a job the service does not know.
  JobOutcome NextStep(JobOutcome::Action after) const;

 private:
  JobOutcome LookAtJob() const;
  JobOutcome AskWhetherKnown() const;
  JobOutcome ReportJob() const;

  const JobInvocation& job_;
  const MultiPartBuffer& buffer_;
};

}  // namespace AgentUnix
