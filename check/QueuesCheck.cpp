#include "check/QueuesCheck.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "check/CheckConstants.h"
#include "check/OutsideText.h"
#include "check/PpdDriver.h"
#include "check/ProgramsCheck.h"
#include "check/QueueLine.h"
#include "check/QueuePpd.h"
#include "check/Remedies.h"
#include "check/SchedulerCheck.h"
#include "common/Constants.h"
#include "common/Text.h"
#include "scheduler/SchedulerConstants.h"
#include "scheduler/SchedulerRequests.h"

namespace AgentUnix::QueuesCheck {
namespace {

using OutsideText::Quoted;
using OutsideText::ShellWord;
using QueueLine::Line;
using SchedulerRequests::Printer;

std::string AsRoot(const std::string& command) { return "as root: " + command; }

std::string GiveDriver(const std::string& queue) {
  return "give it the current driver, " + AsRoot("lpadmin -p " + ShellWord(queue) + " -m " + Constants::shippedModel);
}

void TellDriver(const QueuePpd::Fetched& fetched, const std::string& queue, Line& line) {
  using Outcome = QueuePpd::Fetched::Outcome;
  if (fetched.outcome == Outcome::Failed) {
    line.Flaw(fetched.failure, "check again; lpoptions -p " + ShellWord(queue) + " -l shows whether it can be read",
              Check::Status::Unknown);
    return;
  }
  if (fetched.outcome == Outcome::NoPpd) {
    line.Flaw("it has no PPD, so its jobs are not reported", GiveDriver(queue));
    return;
  }
  const PpdDriver::Driver driver = PpdDriver::Of(fetched.ppd);
  switch (driver.kind) {
    case PpdDriver::Kind::Current:
      line.Seen(std::string("its PPD takes the PDF of CUPS PDF processing through zrk-filter") +
                (driver.rawJobsToo ? ", raw jobs too" : ""));
      return;
    case PpdDriver::Kind::Older:
      line.Flaw("its PPD is an older one that sends PDF to zrk-filter past CUPS PDF processing", GiveDriver(queue));
      return;
    case PpdDriver::Kind::OtherLine:
      line.Flaw("its PPD sends jobs to zrk-filter by a line of no shipped driver (" + Quoted(driver.otherLine) + ")",
                GiveDriver(queue));
      return;
    case PpdDriver::Kind::WithoutFilter:
      line.Flaw("its PPD names no zrk-filter, so its jobs are not reported", GiveDriver(queue));
      return;
  }
}

void TellState(const Printer& printer, Line& line) {
  const std::string queue = ShellWord(printer.name);
  if (printer.acceptingJobs) {
    line.Seen("accepts jobs");
  } else {
    line.Flaw("rejects jobs", AsRoot("cupsaccept " + queue));
  }
  if (printer.state == IPP_PSTATE_STOPPED) {
    line.Flaw("disabled", AsRoot("cupsenable " + queue));
  } else {
    line.Seen("enabled");
  }
  std::vector<std::string> alerts;
  for (const std::string& reason : printer.stateReasons) {
    if (reason != "none") alerts.push_back(Quoted(reason));
  }
  std::string told;
  for (const std::string& alert : alerts) told += (told.empty() ? "" : ", ") + alert;
  line.Seen("alerts: " + (alerts.empty() ? std::string("none") : told));
  for (const std::string& reason : printer.stateReasons) {
    if (reason != Constants::serviceUnreachableReason) continue;
    line.Flaw("so a job of it could not reach the print agent service and printed unreported",
              "start or repair the print agent service; the alert goes with the next job of the queue that reaches it");
  }
  if (!printer.stateMessage.empty()) line.Seen("message: " + Quoted(printer.stateMessage));
}

Check::Finding OfQueue(http_t* connection, const Printer& printer, Check::Progress& progress) {
  const std::string name = "queue " + Quoted(printer.name);
  progress.Waiting(name, "the scheduler to send the PPD of " + Quoted(printer.name));
  Line line;
  line.Seen(Quoted(printer.deviceUri));
  TellDriver(QueuePpd::Of(connection, printer.name), printer.name, line);
  TellState(printer, line);
  return line.Finding(name);
}

Check::Finding NoQueue(Check::Progress& progress) {
  progress.Waiting(noQueueName, std::string(Constants::cupsFilesConfPath) + " to be read");
  const std::string backendPath = ProgramsCheck::Find().path + "/" + Constants::zrkBackendProgram;
  const std::string found = std::string("no queue sends its jobs to ") + Constants::zrkBackendUrl;
  const std::string make =
      std::string("make one, for example, as root: lpadmin -p Office -E -v zrk://office -m ") + Constants::shippedModel;
  if (access(backendPath.c_str(), F_OK) == 0)
    return Check::Warning(noQueueName, found + ", so no job is reported", make);
  return Check::Warning(noQueueName,
                        found + ", so no job is reported, and there is no zrk backend (" + Quoted(backendPath) +
                            "), without which lpadmin refuses to make one",
                        "install the print agent, whose zrk backend that is, then " + make);
}

}  // namespace

void Run(http_t* connection, Check::Progress& progress) {
  progress.Waiting(noQueueName, "the scheduler to answer the request to list its queues");
  std::vector<Printer> printers;
  try {
    printers = SchedulerRequests::AllPrinters(connection);
  } catch (const SchedulerRequests::RequestFailed& failure) {
    progress.Found(Check::Unknown(noQueueName, SchedulerCheck::Told(failure),
                                  failure.Answered() ? Remedies::RunAsRoot("the queues") : Remedies::Unanswered()));
    return;
  }
  bool any = false;
  for (const Printer& printer : printers) {
    if (!Text::Contains(printer.deviceUri, Constants::zrkBackendUrl)) continue;
    progress.Found(OfQueue(connection, printer, progress));
    any = true;
  }
  if (!any) progress.Found(NoQueue(progress));
}

}  // namespace AgentUnix::QueuesCheck
