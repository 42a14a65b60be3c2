#include "filter/StrictRoad.h"

#include <string>

#include "common/Constants.h"
#include "common/IPC.h"
#include "common/Log.h"
#include "common/Text.h"
#include "filter/FilterConstants.h"
#include "filter/InputProcessor.h"
#include "filter/PdfParser.h"
#include "filter/PrintingRun.h"

namespace AgentUnix {
namespace {

// Every failure on the way stops the run unprinted: nothing prints unreported.
JobOutcome StopUnreported(const std::exception& error) {
  return JobOutcome::Stop(JobOutcome::StopReason::Unreportable, error.what());
}

}  // namespace

StrictRoad::StrictRoad(const JobInvocation& job, const MultiPartBuffer& buffer, const ServiceWait& wait)
    : job_(job), buffer_(buffer), wait_(wait) {}

JobOutcome StrictRoad::FirstStep() {
  return Guarded([this] { return LookAtJob(); }, StopUnreported);
}

JobOutcome StrictRoad::NextStep(JobOutcome::Action after) {
  if (after == JobOutcome::Action::Report) return Guarded([this] { return Report(); }, StopUnreported);
  return Guarded([this] { return AskWhetherAnswering(); }, StopUnreported);
}

// A strict queue trusts no tag of the job's, and takes for a PDF only what the scheduler does.
JobOutcome StrictRoad::LookAtJob() {
  if (Text::ContainsIgnoreCase(job_.options, Constants::alreadyProcessedTag)) {
    Log::Debug(" Marked as already processed, which a strict queue does not trust");
  }
  if (!Text::Contains(job_.deviceUri, Constants::zrkBackendUrl)) {
    return JobOutcome::Stop(JobOutcome::StopReason::NotTheAgents);
  }
  if (!StartsAsPdf(&buffer_)) {
    return JobOutcome::Stop(JobOutcome::StopReason::NotPdf);
  }
  run_ = BeginRun(job_);
  return AskWhetherAnswering();
}

// Whatever the service knows of the job, this run is reported: its answer only says that it
// answers. While it cannot be asked, the run waits.
JobOutcome StrictRoad::AskWhetherAnswering() {
  if (wait_.TimeIsUp()) {
    return JobOutcome::Stop(JobOutcome::StopReason::TimeIsUp);
  }
  const IPC::KnownJobAnswer known = IPC::AskBillingExists(job_.jobId, wait_.AttemptSeconds());
  if (known.kind == IPC::KnownJobAnswer::Kind::NoAnswer) {
    return JobOutcome::WaitForService(known.failure);
  }
  return JobOutcome::ToReport();
}

// The run's report with a backup of exactly its bytes: the answer decides. Without one, the backup
// goes, and the same run is reported again once the service answers.
JobOutcome StrictRoad::Report() {
  if (!record_) {
    try {
      record_.emplace(job_.Record());
    } catch (const JobRecordFailure& failure) {
      return JobOutcome::Stop(JobOutcome::StopReason::Unreportable, failure.Cause());
    }
  }
  PdfParser::Backup made = PdfParser::MakeBackup(record_->JobId, &buffer_);
  if (made.path.empty()) {
    return JobOutcome::Stop(JobOutcome::StopReason::Unreportable, "it has no backup: " + made.failure);
  }
  record_->CupsPdfPath = made.path;
  BackupFile backup(std::move(made.path), job_.name);
  ++run_.Attempt;
  Log::CupsInfo("{} is waiting for the print agent to decide", job_.name);
  const IPC::JobReportAnswer answer = IPC::ReportCupsRun(*record_, run_, wait_.AttemptSeconds());
  if (std::optional<JobOutcome> decided = JobOutcome::OfAnswer(answer, backup)) return std::move(*decided);
  return JobOutcome::WaitForService(answer.failure);
}

}  // namespace AgentUnix
