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
#include "filter/QueueAlert.h"
#include "filter/StdOut.h"

namespace AgentUnix {
namespace {

// The job is the agent's: its record and backup go to the service, whose answer decides.
JobOutcome ReportJob(const MultiPartBuffer& buffer, const JobInvocation& job) {
  std::optional<sCupsJob> record;
  try {
    record.emplace(job.RecordSources());
  } catch (const JobRecordFailure& failure) {
    return JobOutcome::Unreported(failure.StandardText(), failure.Cause(), false);
  }
  PdfParser::Backup made = PdfParser::MakeBackup(record->JobId, &buffer);
  if (made.path.empty()) {
    Log::CupsWarning("{} is reported without a backup: {}", job.name, made.failure);
  }
  record->CupsPdfPath = made.path;
  BackupFile backup(std::move(made.path), job.name);

  Log::CupsInfo("{} is waiting for the print agent to decide", job.name);
  const IPC::JobReportAnswer answer = IPC::ReportCupsJob(*record);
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
  return JobOutcome::Undecided(std::move(backup), answer.failure);
}

// Each step that decides ends the road; the first three ask nothing of the service.
JobOutcome DecideJob(const MultiPartBuffer& buffer, const JobInvocation& job) {
  if (Text::ContainsIgnoreCase(job.options, Constants::alreadyProcessedTag)) {
    Log::Debug(" Already processed on the client side");
    return JobOutcome::PassOn();
  }
  if (!Text::Contains(job.deviceUri, Constants::zrkBackendUrl)) {
    Log::Debug(" Not a zrk:// printer, ignoring");
    return JobOutcome::PassOn();
  }
  if (!IsPdf(&buffer)) {
    Log::Debug(" Not a PDF, ignoring");
    return JobOutcome::PassOn();
  }
  const IPC::KnownJobAnswer known = IPC::AskBillingExists(job.jobId);
  if (known.kind == IPC::KnownJobAnswer::Kind::NoAnswer) {
    return JobOutcome::Unreported(IPC::CallErrorText("BillingExists", known.errorCode), known.failure, true);
  }
  QueueAlert::ServiceReached(job.printerStateReasons);
  if (known.kind == IPC::KnownJobAnswer::Kind::BeyondBounds) {
    // Counts as "not known", so the job is reported, perhaps once more.
    Log::CupsWarning("{} is reported as a job the service does not know yet: {}", job.name, known.failure);
  }
  if (known.kind == IPC::KnownJobAnswer::Kind::Known) {
    Log::Debug(" Job is alredy being processed by ZRK Print Agent, ignoring");
    return JobOutcome::PassOn();
  }
  return ReportJob(buffer, job);
}

// Every other failure on the way lets the job pass, unreported.
JobOutcome DecideOrPassUnreported(const MultiPartBuffer& buffer, const JobInvocation& job) {
  try {
    return DecideJob(buffer, job);
  } catch (const std::exception& error) {
    return JobOutcome::Unreported(error.what(), error.what(), false);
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
  FollowOutcome(DecideOrPassUnreported(buffer, job), job);
}

void CUPSMonitor::ProcessJob(MultiPartBuffer const* buffer, char** argv) {
  ProcessJob(*buffer, JobInvocation::Read(argv));
}

}  // namespace AgentUnix
