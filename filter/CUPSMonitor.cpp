#include "filter/CUPSMonitor.h"

#include <cstring>
#include <optional>
#include <string>

#include "common/Constants.h"
#include "common/CupsJob.h"
#include "common/IPC.h"
#include "common/Log.h"
#include "common/Text.h"
#include "filter/FilterConstants.h"
#include "filter/InputProcessor.h"
#include "filter/JobOutcome.h"
#include "filter/PdfParser.h"
#include "filter/QueuePolicy.h"
#include "filter/ServiceWait.h"
#include "filter/StdOut.h"

namespace AgentUnix {
namespace {

// What each step of the job monitor reads: the job, its data, its queue's choice, and how long a
// strict queue's job may still wait.
struct JobRoad {
  const MultiPartBuffer& buffer;
  const JobInvocation& job;
  const QueuePolicy& policy;
  const ServiceWait& wait;
};

// The service cannot be asked: an open queue's job goes on, unreported; a strict queue's waits
// and asks again.
JobOutcome CannotAsk(const JobRoad& road, std::string systemLine, std::string failure) {
  if (road.policy.strict) return JobOutcome::WaitForService(std::move(failure));
  return JobOutcome::Unreported(std::move(systemLine), std::move(failure), true);
}

// A failure that keeps the job from being reported: an open queue's job goes on, unreported; a
// strict queue's stops.
JobOutcome CannotReport(const JobRoad& road, std::string systemLine, std::string failure) {
  if (road.policy.strict) return JobOutcome::Stop(JobOutcome::StopReason::Unreportable, std::move(failure));
  return JobOutcome::Unreported(std::move(systemLine), std::move(failure), false);
}

// The job is the agent's and the service does not know it: its record and backup go to the
// service, whose answer decides.
JobOutcome ReportJob(const JobRoad& road) {
  std::optional<sCupsJob> record;
  try {
    record.emplace(road.job.RecordSources());
  } catch (const JobRecordFailure& failure) {
    return CannotReport(road, failure.StandardText(), failure.Cause());
  }
  PdfParser::Backup made = PdfParser::MakeBackup(record->JobId, &road.buffer);
  if (made.path.empty()) {
    Log::CupsWarning("{} is reported without a backup: {}", road.job.name, made.failure);
  }
  record->CupsPdfPath = made.path;
  BackupFile backup(std::move(made.path), road.job.name);

  Log::CupsInfo("{} is waiting for the print agent to decide", road.job.name);
  const IPC::JobReportAnswer answer = IPC::ReportCupsJob(*record, road.wait.AttemptSeconds());
  switch (answer.decision) {
    case IPC::JobReportAnswer::Decision::GoOn:
      return JobOutcome::PassOn(std::move(backup));
    case IPC::JobReportAnswer::Decision::HoldBack:
      return JobOutcome::HoldBack(std::move(backup));
    case IPC::JobReportAnswer::Decision::Unreadable:
      return JobOutcome::HoldBack(std::move(backup), answer.failure);
    case IPC::JobReportAnswer::Decision::NoAnswer:
      break;
  }
  // A strict queue's job asks again whether the service knows it, which it may if the report
  // reached it; its backup goes meanwhile, and is made again for a new report.
  if (road.policy.strict) return JobOutcome::WaitForService(answer.failure);
  return JobOutcome::Undecided(std::move(backup), answer.failure);
}

// Whether the service already accounts for the job: if not, it is reported next.
JobOutcome AskWhetherKnown(const JobRoad& road) {
  if (road.policy.strict && road.wait.TimeIsUp()) {
    return JobOutcome::Stop(JobOutcome::StopReason::TimeIsUp);
  }
  const IPC::KnownJobAnswer known = IPC::AskBillingExists(road.job.jobId, road.wait.AttemptSeconds());
  if (known.kind == IPC::KnownJobAnswer::Kind::NoAnswer) {
    return CannotAsk(road, IPC::CallErrorText("BillingExists", known.errorCode), known.failure);
  }
  if (known.kind == IPC::KnownJobAnswer::Kind::Known) {
    Log::Debug(" Job is alredy being processed by ZRK Print Agent, ignoring");
    return JobOutcome::Known();
  }
  // An answer beyond the bounds counts as "not known", so the job is reported, perhaps once more.
  return JobOutcome::ToReport(known.kind == IPC::KnownJobAnswer::Kind::BeyondBounds ? known.failure : std::string());
}

// The steps that ask nothing of the service; each that decides ends the road. A strict queue
// trusts no tag of the job's and lets nothing pass that is not a PDF.
JobOutcome LookAtJob(const JobRoad& road) {
  if (Text::ContainsIgnoreCase(road.job.options, Constants::alreadyProcessedTag)) {
    if (!road.policy.strict) {
      Log::Debug(" Already processed on the client side");
      return JobOutcome::PassOn();
    }
    Log::Debug(" Marked as already processed, which a strict queue asks the service about");
  }
  if (!Text::Contains(road.job.deviceUri, Constants::zrkBackendUrl)) {
    Log::Debug(" Not a zrk:// printer, ignoring");
    return JobOutcome::PassOn();
  }
  if (!IsPdf(&road.buffer)) {
    if (road.policy.strict) return JobOutcome::Stop(JobOutcome::StopReason::NotPdf);
    Log::Debug(" Not a PDF, ignoring");
    return JobOutcome::PassOn();
  }
  return AskWhetherKnown(road);
}

// Every other failure on the way lets an open queue's job pass, unreported, and stops a strict
// queue's.
template <typename Step>
JobOutcome Guarded(const Step& step, const JobRoad& road) {
  try {
    return step(road);
  } catch (const std::exception& error) {
    return CannotReport(road, error.what(), error.what());
  }
}

// The step that follows one that leads on.
JobOutcome NextStep(JobOutcome::Road road, const JobRoad& on) {
  return road == JobOutcome::Road::Report ? Guarded(ReportJob, on) : Guarded(AskWhetherKnown, on);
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
  const QueuePolicy policy = QueuePolicy::Of(job.ppd);
  if (!policy.unreadPpd.empty()) {
    Log::CupsWarning("{} is handled as a job of a strict queue: {}", job.name, policy.unreadPpd);
  }
  ServiceWait wait = policy.strict ? ServiceWait::For(job) : ServiceWait();
  const JobRoad road{buffer, job, policy, wait};
  JobOutcome outcome = Guarded(LookAtJob, road);
  while (outcome.LeadsOn()) {
    const JobOutcome::Road step = outcome.road;
    FollowOutcome(std::move(outcome), job, wait);
    outcome = NextStep(step, road);
  }
  FollowOutcome(std::move(outcome), job, wait);
}

void CUPSMonitor::ProcessJob(MultiPartBuffer const* buffer, char** argv) {
  ProcessJob(*buffer, JobInvocation::Read(argv));
}

}  // namespace AgentUnix
