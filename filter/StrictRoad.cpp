#include "filter/StrictRoad.h"

#include <fmt/format.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "common/Constants.h"
#include "common/IPC.h"
#include "common/Log.h"
#include "common/Text.h"
#include "filter/FilterConstants.h"
#include "filter/InputProcessor.h"
#include "filter/PdfParser.h"

namespace AgentUnix {
namespace {

// 128 bits from the kernel's random source, as 32 hexadecimal digits: no two runs share an id, on
// this server or any other, and nobody can make one up that another run will take. Each run of the
// filter is a run of its own: the scheduler hands a filter nothing that tells one document of a job
// from the next, nor a restart from the first time, so only a report this run sent again is a
// repeat.
std::string NewRunId() {
  std::array<unsigned char, 16> bits{};
  ssize_t got = 0;
  do {
    got = getrandom(bits.data(), bits.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(bits.size())) {
    throw std::system_error(got < 0 ? errno : EIO, std::generic_category(), "no random bytes for the run's id");
  }
  std::string id;
  for (const unsigned char bit : bits) id += fmt::format("{:02x}", bit);
  return id;
}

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
  // After a wait: the job stops once it may not wait any longer.
  if (wait_.TimeIsUp()) return JobOutcome::Stop(JobOutcome::StopReason::TimeIsUp);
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
  run_ = {NewRunId(), job_.fileType, 0};
  return AskWhetherAnswering();
}

// Whatever the service knows of the job, this run is reported: its answer only says that it
// answers. While it cannot be asked, the run waits. The first question is asked however little
// time the run has: each exchange takes at most what is left of it, a second at least.
JobOutcome StrictRoad::AskWhetherAnswering() {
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
