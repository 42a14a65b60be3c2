#include "check/QueuesCheck.h"

#include <string>
#include <vector>

#include "check/CheckConstants.h"
#include "check/PpdDriver.h"
#include "check/QueuePpd.h"
#include "common/Constants.h"
#include "common/Text.h"
#include "scheduler/SchedulerRequests.h"

namespace AgentUnix::QueuesCheck {
namespace {

using SchedulerRequests::Printer;

// The queue's line, part by part: what was seen, and for each flaw what to do.
struct Line {
  Check::Status status = Check::Status::Ok;
  std::vector<std::string> found;
  std::vector<std::string> remedies;

  void Seen(std::string part) { found.push_back(std::move(part)); }
  void Flaw(std::string part, std::string remedy, Check::Status weight = Check::Status::Warning) {
    found.push_back(std::move(part));
    remedies.push_back(std::move(remedy));
    if (weight > status) status = weight;
  }
};

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : separator) + text;
  return joined;
}

std::string GiveDriver(const std::string& queue) {
  return std::string("give it the current driver: lpadmin -p ") + queue + " -m " + Constants::shippedModel;
}

void TellDriver(const QueuePpd::Fetched& fetched, const std::string& queue, Line& line) {
  using Outcome = QueuePpd::Fetched::Outcome;
  if (fetched.outcome == Outcome::Failed) {
    line.Flaw(fetched.failure, "check again; lpoptions -p " + queue + " -l shows whether it can be read",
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
      line.Flaw("its PPD sends jobs to zrk-filter by a line of no shipped driver (" + driver.otherLine + ")",
                GiveDriver(queue));
      return;
    case PpdDriver::Kind::WithoutFilter:
      line.Flaw("its PPD names no zrk-filter, so its jobs are not reported", GiveDriver(queue));
      return;
  }
}

void TellState(const Printer& printer, Line& line) {
  if (printer.acceptingJobs) {
    line.Seen("accepts jobs");
  } else {
    line.Flaw("rejects jobs", "cupsaccept " + printer.name);
  }
  if (printer.state == IPP_PSTATE_STOPPED) {
    line.Flaw("disabled", "cupsenable " + printer.name);
  } else {
    line.Seen("enabled");
  }
  std::vector<std::string> alerts;
  for (const std::string& reason : printer.stateReasons) {
    if (reason != "none") alerts.push_back(reason);
  }
  line.Seen("alerts: " + (alerts.empty() ? std::string("none") : Joined(alerts, ", ")));
  for (const std::string& alert : alerts) {
    if (alert != Constants::serviceUnreachableReason) continue;
    line.Flaw("so a job of it could not reach the print agent service and printed unreported",
              "start or repair the print agent service; the alert goes with the next job of the queue that reaches it");
  }
  if (!printer.stateMessage.empty()) line.Seen("message: " + printer.stateMessage);
}

Check::Finding OfQueue(http_t* connection, const Printer& printer) {
  Line line;
  line.Seen(printer.deviceUri);
  TellDriver(QueuePpd::Of(connection, printer.name), printer.name, line);
  TellState(printer, line);
  return {"queue " + printer.name, line.status, Joined(line.found, ", "), Joined(line.remedies, "; ")};
}

}  // namespace

Check::Findings Of(http_t* connection) {
  std::vector<Printer> printers;
  try {
    printers = SchedulerRequests::AllPrinters(connection);
  } catch (const SchedulerRequests::RequestFailed& failure) {
    return {Check::Unknown(noQueueName, failure.what(), "restart CUPS and check again")};
  }
  Check::Findings findings;
  for (const Printer& printer : printers) {
    if (Text::Contains(printer.deviceUri, Constants::zrkBackendUrl)) findings.push_back(OfQueue(connection, printer));
  }
  if (findings.empty()) {
    findings.push_back(Check::Warning(
        noQueueName, std::string("no queue sends its jobs to ") + Constants::zrkBackendUrl + ", so no job is reported",
        std::string("make one: lpadmin -p Office -E -v zrk://office -m ") + Constants::shippedModel));
  }
  return findings;
}

}  // namespace AgentUnix::QueuesCheck
