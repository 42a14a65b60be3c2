#include "filter/JobOutcome.h"

#include <fmt/format.h>

#include "common/Constants.h"
#include "common/Log.h"
#include "common/QueueAccounting.h"
#include "common/Signals.h"
#include "common/Text.h"
#include "filter/FilterConstants.h"
#include "filter/QueueAlert.h"

namespace AgentUnix {
namespace {

// A line about the service's answer that cannot be built (no memory left) changes nothing of
// what the answer makes of the job.
template <typename Tell>
void TellBestEffort(const Tell& tell) noexcept {
  try {
    tell();
  } catch (const std::exception&) {
  }
}

// A held-back job is not passed on. CUPS is expected to stop the filter during the wait (it
// cancels the job); if it does not, the job ends as a failed filter. Signals that interrupt the
// wait without ending the process do not shorten it.
void WaitToBeStopped(const JobInvocation& job, const std::string& backup) {
  TellBestEffort([&] { Log::CupsInfo("{} is held back by the print agent", job.name); });
  Log::Debug(" Job canceled. Waiting for sigkill/sigterm signal");
  Signals::SleepFully(Constants::holdBackWaitSeconds);
  TellBestEffort([&] {
    Log::CupsError("{} stops: it was held back and nobody cancelled it within {} s; {}", job.name,
                   Constants::holdBackWaitSeconds,
                   backup.empty() ? std::string("it has no backup")
                                  : fmt::format("its backup stays at {} until CUPS starts again", backup));
  });
}

// A strict queue's job that does not print. The error line becomes the job's status, which lpstat
// and zrk-print-agent-check show.
void StopUnprinted(const JobOutcome& outcome, const JobInvocation& job, const ServiceWait& wait) {
  TellBestEffort([&] {
    switch (outcome.stopReason) {
      case JobOutcome::StopReason::NotPdf:
        Log::Debug(" Not a PDF, the queue accounts strictly: stopping the job");
        Log::CupsError(
            "{} stops unprinted: its queue accounts strictly and its data is not a PDF, which the print agent "
            "cannot account for; print the document as a PDF file, not as raw data (lp -o raw)",
            job.name);
        break;
      case JobOutcome::StopReason::Unreportable:
        Log::CupsError("{} stops unprinted: its queue accounts strictly and the job cannot be reported: {}", job.name,
                       outcome.failure);
        break;
      case JobOutcome::StopReason::TimeIsUp:
        Log::CupsError(
            "{} stops unprinted after waiting {} s for the print agent service, before the scheduler cancels it ({}); "
            "restart it once the service answers: lp -i {} -H restart; the service could not be asked: {}",
            job.name, wait.Waited().count(), wait.Limit().whence, job.jobId, wait.LastCause());
        break;
      case JobOutcome::StopReason::NotTheAgents:
        Log::Debug(" Not a zrk:// printer, the queue accounts strictly: stopping the job");
        Log::CupsError(
            "{} stops unprinted: its queue accounts strictly, but its device URI does not send jobs to the print "
            "agent (it holds no {}); make the queue send them there, for example: lpadmin -p {} -v {}",
            job.name, Constants::zrkBackendUrl, Text::ShellWord(job.printer.value_or("")),
            Text::ShellWord(QueueAccounting::AgentDeviceUri(job.printer.value_or(""))));
        break;
    }
  });
}

// The first time in a stretch that the service cannot be asked: the administrator's line, the
// user's, and the queue's alert. Every later attempt of the stretch tells nothing more.
void TellWaitBegins(const JobInvocation& job, const ServiceWait& wait) {
  Log::CupsWarning(
      "{} waits since {} for the print agent service, asked again every {} s; its queue accounts strictly, so the "
      "job prints only once the service has decided: {}",
      job.name, wait.Since(), Constants::strictRetrySeconds, wait.LastCause());
  if (!wait.Limit().readFailure.empty()) {
    Log::CupsWarning("{} waits at most as long as {} allows", job.name, wait.Limit().whence);
  }
  Log::CupsInfo("{} waits for the print agent service, which cannot be asked; it prints once the service decides",
                job.name);
  QueueAlert::ServiceUnreachable();
}

void FollowServiceReached(const JobInvocation& job, ServiceWait& wait) {
  if (const auto waited = wait.End()) {
    TellBestEffort([&] {
      Log::CupsWarning("{} waits no longer: the print agent service answered after {} s", job.name, waited->count());
    });
    QueueAlert::ServiceReachedAgain();
    return;
  }
  QueueAlert::ServiceReached(job.printerStateReasons);
}

}  // namespace

JobOutcome JobOutcome::PassOn(BackupFile backup) {
  JobOutcome outcome;
  outcome.backup = std::move(backup);
  return outcome;
}

JobOutcome JobOutcome::Known() {
  JobOutcome outcome;
  outcome.serviceReached = true;
  return outcome;
}

JobOutcome JobOutcome::ToReport(std::string failure) {
  JobOutcome outcome;
  outcome.action = Action::Report;
  outcome.failure = std::move(failure);
  outcome.serviceReached = true;
  return outcome;
}

JobOutcome JobOutcome::Undecided(BackupFile backup, std::string failure) {
  JobOutcome outcome;
  outcome.action = Action::PassOnUndecided;
  outcome.failure = std::move(failure);
  outcome.serviceUnreachable = true;
  outcome.backup = std::move(backup);
  return outcome;
}

JobOutcome JobOutcome::Unreported(std::string systemLine, std::string failure, bool serviceUnreachable) {
  JobOutcome outcome;
  outcome.action = Action::PassOnUnreported;
  outcome.systemLine = std::move(systemLine);
  outcome.failure = std::move(failure);
  outcome.serviceUnreachable = serviceUnreachable;
  return outcome;
}

JobOutcome JobOutcome::HoldBack(BackupFile backup, std::string failure) {
  JobOutcome outcome;
  outcome.action = Action::HoldBack;
  outcome.failure = std::move(failure);
  outcome.backup = std::move(backup);
  return outcome;
}

JobOutcome JobOutcome::Stop(StopReason reason, std::string failure) {
  JobOutcome outcome;
  outcome.action = Action::Stop;
  outcome.stopReason = reason;
  outcome.failure = std::move(failure);
  return outcome;
}

JobOutcome JobOutcome::WaitForService(std::string failure) {
  JobOutcome outcome;
  outcome.action = Action::WaitForService;
  outcome.failure = std::move(failure);
  return outcome;
}

std::optional<JobOutcome> JobOutcome::OfAnswer(const IPC::JobReportAnswer& answer, BackupFile& backup) {
  switch (answer.decision) {
    case IPC::JobReportAnswer::Decision::GoOn:
      return PassOn(std::move(backup));
    case IPC::JobReportAnswer::Decision::HoldBack:
      return HoldBack(std::move(backup));
    case IPC::JobReportAnswer::Decision::Unreadable:
      return HoldBack(std::move(backup), answer.failure);
    case IPC::JobReportAnswer::Decision::NoAnswer:
      break;
  }
  return std::nullopt;
}

AfterOutcome FollowOutcome(JobOutcome outcome, const JobInvocation& job, ServiceWait& wait) {
  if (outcome.serviceReached) {
    FollowServiceReached(job, wait);
  }
  switch (outcome.action) {
    case JobOutcome::Action::PassOn:
      return AfterOutcome::PassOn;
    case JobOutcome::Action::Report:
      if (!outcome.failure.empty()) {
        Log::CupsWarning("{} is reported as a job the service does not know yet: {}", job.name, outcome.failure);
      }
      return AfterOutcome::NextStep;
    case JobOutcome::Action::WaitForService:
      if (wait.Begin(std::move(outcome.failure))) {
        TellWaitBegins(job, wait);
      }
      Log::Debug(" Service cannot be asked, asking again in {} s", Constants::strictRetrySeconds);
      wait.Pause();
      return AfterOutcome::NextStep;
    case JobOutcome::Action::PassOnUndecided:
      TellBestEffort([&] {
        Log::CupsWarning("{} is printed without a decision of the service: {}", job.name, outcome.failure);
        if (outcome.serviceUnreachable) QueueAlert::ServiceUnreachable();
      });
      return AfterOutcome::PassOn;
    case JobOutcome::Action::PassOnUnreported:
      // The job monitor's own failure: a line that cannot be built here ends the filter.
      Log::Error(" Failed to process job. {}", outcome.systemLine);
      Log::CupsWarning("{} is printed without being reported: {}", job.name, outcome.failure);
      if (outcome.serviceUnreachable) {
        QueueAlert::ServiceUnreachable();
      }
      return AfterOutcome::PassOn;
    case JobOutcome::Action::HoldBack:
      if (!outcome.failure.empty()) {
        TellBestEffort([&] { Log::CupsError("{} is held back: {}", job.name, outcome.failure); });
      }
      WaitToBeStopped(job, outcome.backup.KeepForService());
      return AfterOutcome::EndAsFailedFilter;
    case JobOutcome::Action::Stop:
      StopUnprinted(outcome, job, wait);
      return outcome.stopReason == JobOutcome::StopReason::TimeIsUp ? AfterOutcome::EndAsFailedFilter
                                                                    : AfterOutcome::Withdraw;
  }
  return AfterOutcome::EndAsFailedFilter;
}

}  // namespace AgentUnix
