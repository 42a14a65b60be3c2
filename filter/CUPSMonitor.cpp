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

// The job as each step of the job monitor reads it: its invocation, its data, its queue's choice,
// and how long a strict queue's job may still wait.
struct MonitoredJob {
  const JobInvocation& invocation;
  const MultiPartBuffer& buffer;
  const QueuePolicy& policy;
  const ServiceWait& wait;
};

// The service cannot be asked: an open queue's job goes on, unreported; a strict queue's waits
// and asks again.
JobOutcome CannotAsk(const MonitoredJob& job, std::string systemLine, std::string failure) {
  if (job.policy.strict) return JobOutcome::WaitForService(std::move(failure));
  return JobOutcome::Unreported(std::move(systemLine), std::move(failure), true);
}

// A failure that keeps the job from being reported: an open queue's job goes on, unreported; a
// strict queue's stops.
JobOutcome CannotReport(const MonitoredJob& job, std::string systemLine, std::string failure) {
  if (job.policy.strict) return JobOutcome::Stop(JobOutcome::StopReason::Unreportable, std::move(failure));
  return JobOutcome::Unreported(std::move(systemLine), std::move(failure), false);
}

// The job is the agent's and the service does not know it: its record and backup go to the
// service, whose answer decides.
JobOutcome ReportJob(const MonitoredJob& job) {
  std::optional<sCupsJob> record;
  try {
    record.emplace(job.invocation.Record());
  } catch (const JobRecordFailure& failure) {
    return CannotReport(job, failure.StandardText(), failure.Cause());
  }
  PdfParser::Backup made = PdfParser::MakeBackup(record->JobId, &job.buffer);
  if (made.path.empty()) {
    Log::CupsWarning("{} is reported without a backup: {}", job.invocation.name, made.failure);
  }
  record->CupsPdfPath = made.path;
  BackupFile backup(std::move(made.path), job.invocation.name);

  Log::CupsInfo("{} is waiting for the print agent to decide", job.invocation.name);
  const IPC::JobReportAnswer answer = IPC::ReportCupsJob(*record, job.wait.AttemptSeconds());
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
  if (job.policy.strict) return JobOutcome::WaitForService(answer.failure);
  return JobOutcome::Undecided(std::move(backup), answer.failure);
}

// Whether the service already accounts for the job: if not, it is reported next.
JobOutcome AskWhetherKnown(const MonitoredJob& job) {
  if (job.policy.strict && job.wait.TimeIsUp()) {
    return JobOutcome::Stop(JobOutcome::StopReason::TimeIsUp);
  }
  const IPC::KnownJobAnswer known = IPC::AskBillingExists(job.invocation.jobId, job.wait.AttemptSeconds());
  if (known.kind == IPC::KnownJobAnswer::Kind::NoAnswer) {
    return CannotAsk(job, IPC::CallErrorText("BillingExists", known.errorCode), known.failure);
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
JobOutcome LookAtJob(const MonitoredJob& job) {
  if (Text::ContainsIgnoreCase(job.invocation.options, Constants::alreadyProcessedTag)) {
    if (!job.policy.strict) {
      Log::Debug(" Already processed on the client side");
      return JobOutcome::PassOn();
    }
    Log::Debug(" Marked as already processed, which a strict queue asks the service about");
  }
  if (!Text::Contains(job.invocation.deviceUri, Constants::zrkBackendUrl)) {
    Log::Debug(" Not a zrk:// printer, ignoring");
    return JobOutcome::PassOn();
  }
  if (!IsPdf(&job.buffer)) {
    if (job.policy.strict) return JobOutcome::Stop(JobOutcome::StopReason::NotPdf);
    Log::Debug(" Not a PDF, ignoring");
    return JobOutcome::PassOn();
  }
  return AskWhetherKnown(job);
}

// Every other failure on the way lets an open queue's job pass, unreported, and stops a strict
// queue's.
template <typename Step>
JobOutcome Guarded(const Step& step, const MonitoredJob& job) {
  try {
    return step(job);
  } catch (const std::exception& error) {
    return CannotReport(job, error.what(), error.what());
  }
}

// The step that follows one that leads on.
JobOutcome NextStep(JobOutcome::Action after, const MonitoredJob& job) {
  return after == JobOutcome::Action::Report ? Guarded(ReportJob, job) : Guarded(AskWhetherKnown, job);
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
  ServiceWait wait = policy.strict ? ServiceWait::For(job) : ServiceWait();
  const MonitoredJob monitored{job, buffer, policy, wait};
  JobOutcome outcome = Guarded(LookAtJob, monitored);
  while (outcome.LeadsOn()) {
    const JobOutcome::Action followed = outcome.action;
    FollowOutcome(std::move(outcome), job, wait);
    outcome = NextStep(followed, monitored);
  }
  FollowOutcome(std::move(outcome), job, wait);
}

void CUPSMonitor::ProcessJob(MultiPartBuffer const* buffer, char** argv) {
  ProcessJob(*buffer, JobInvocation::Read(argv));
}

}  // namespace AgentUnix
