#include "filter/OpenRoad.h"

#include <optional>
#include <string>

#include "common/Constants.h"
#include "common/CupsJob.h"
#include "common/IPC.h"
#include "common/Log.h"
#include "common/Text.h"
#include "filter/FilterConstants.h"
#include "filter/InputProcessor.h"
#include "filter/PdfParser.h"

namespace AgentUnix {
namespace {

// Every failure on the way lets the job pass, unreported.
JobOutcome PassUnreported(const std::exception& error) {
  return JobOutcome::Unreported(error.what(), error.what(), false);
}

}  // namespace

JobOutcome OpenRoad::FirstStep() const {
  return Guarded([this] { return LookAtJob(); }, PassUnreported);
}

JobOutcome OpenRoad::NextStep(JobOutcome::Action /*after: always the report*/) const {
  return Guarded([this] { return ReportJob(); }, PassUnreported);
}

// The steps that ask nothing of the service; each that decides ends the road.
JobOutcome OpenRoad::LookAtJob() const {
  if (Text::ContainsIgnoreCase(job_.options, Constants::alreadyProcessedTag)) {
    Log::Debug(" Already processed on the client side");
    return JobOutcome::PassOn();
  }
  if (!Text::Contains(job_.deviceUri, Constants::zrkBackendUrl)) {
    Log::Debug(" Not a zrk:// printer, ignoring");
    return JobOutcome::PassOn();
  }
  if (!IsPdf(&buffer_)) {
    Log::Debug(" Not a PDF, ignoring");
    return JobOutcome::PassOn();
  }
  return AskWhetherKnown();
}

// Whether the service already accounts for the job: if not, it is reported next.
JobOutcome OpenRoad::AskWhetherKnown() const {
  const IPC::KnownJobAnswer known = IPC::AskBillingExists(job_.jobId);
  if (known.kind == IPC::KnownJobAnswer::Kind::NoAnswer) {
    return JobOutcome::Unreported(IPC::CallErrorText("BillingExists", known.errorCode), known.failure, true);
  }
  if (known.kind == IPC::KnownJobAnswer::Kind::Known) {
    Log::Debug(" Job is alredy being processed by ZRK Print Agent, ignoring");
    return JobOutcome::Known();
  }
  // An answer beyond the bounds counts as "not known", so the job is reported, perhaps once more.
  return JobOutcome::ToReport(known.kind == IPC::KnownJobAnswer::Kind::BeyondBounds ? known.failure : std::string());
}

// The job is the agent's and the service does not know it: its record and backup go to the
// service, whose answer decides.
JobOutcome OpenRoad::ReportJob() const {
  std::optional<sCupsJob> record;
  try {
    record.emplace(job_.Record());
  } catch (const JobRecordFailure& failure) {
    return JobOutcome::Unreported(failure.StandardText(), failure.Cause(), false);
  }
  PdfParser::Backup made = PdfParser::MakeBackup(record->JobId, &buffer_);
  if (made.path.empty()) {
    Log::CupsWarning("{} is reported without a backup: {}", job_.name, made.failure);
  }
  record->CupsPdfPath = made.path;
  BackupFile backup(std::move(made.path), job_.name);

  Log::CupsInfo("{} is waiting for the print agent to decide", job_.name);
  const IPC::JobReportAnswer answer = IPC::ReportCupsJob(*record);
  if (std::optional<JobOutcome> decided = JobOutcome::OfAnswer(answer, backup)) return std::move(*decided);
  return JobOutcome::Undecided(std::move(backup), answer.failure);
}

}  // namespace AgentUnix
