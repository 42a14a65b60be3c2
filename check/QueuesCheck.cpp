#include "check/QueuesCheck.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "posix/Join.h"
#include "scheduler-client/SchedulerConstants.h"
#include "scheduler-client/SchedulerRequests.h"

#include "check/CheckConstants.h"
#include "check/Figures.h"
#include "check/LineText.h"
#include "check/PpdDriver.h"
#include "check/ProgramsCheck.h"
#include "check/QueueLine.h"
#include "check/QueuePpd.h"
#include "check/Remedies.h"
#include "check/SchedulerCheck.h"
#include "check/StrictQueue.h"
#include "common/Constants.h"
#include "common/QueueAccounting.h"
#include "common/Text.h"

namespace AgentUnix::QueuesCheck {
namespace {

using LineText::Quoted;
using LineText::ShellWord;
using QueueLine::Line;
using SchedulerRequests::Printer;

std::string AsRoot(const std::string& command) { return "as root: " + command; }

// The shipped model, or for a strict queue the strict one, so that the queue keeps its accounting.
std::string GiveDriver(const std::string& queue, bool strict = false) {
  // The queue's name goes through ShellWord because the remedy is meant to be pasted into a shell.
  // With strict true the command names the strict model; with the shipped one, the queue would
  // lose its accounting by following the advice.
  return "give it the current driver, " + AsRoot("lpadmin -p " + ShellWord(queue) + " -m " +
                                                 (strict ? Constants::strictModel : Constants::shippedModel));
}

// Open, or strict as the strict accounting model makes a queue; a strict queue whose raw jobs
// would not go through zrk-filter lets them print around its accounting.
void TellAccounting(const PpdDriver::Driver& driver, bool strict, const std::string& queue, Line& line) {
  // An open queue is told as seen and never as a flaw here. Only a strict one is asked about raw
  // jobs, and the remedy then names the strict model, as this point is reached for strict queues
  // alone.
  if (!strict) {
    line.Add("open accounting");
    return;
  }
  line.Add("strict accounting");
  if (!driver.rawJobsToo) {
    line.AddFlaw("but its raw jobs go around zrk-filter and print unreported", GiveDriver(queue, true));
  }
}

// Adds the driver part. The PPD's text is looked at only once the outcome says there is one. Of
// the kinds, Current alone goes on to the accounting; the others are flaws that replacing the
// driver mends, and there strict only picks the model the remedy names.
void TellDriver(const QueuePpd::Fetched& fetched, const std::string& queue, Line& line) {
  using Outcome = QueuePpd::Fetched::Outcome;
  if (fetched.outcome == Outcome::Failed) {
    // Unknown, not the default Warning: a PPD that could not be fetched says nothing about the
    // driver, good or bad.
    line.AddFlaw(fetched.failure, "check again; lpoptions -p " + ShellWord(queue) + " -l shows whether it can be read",
                 Check::Status::Unknown);
    return;
  }
  if (fetched.outcome == Outcome::NoPpd) {
    line.AddFlaw("it has no PPD, so its jobs are not reported", GiveDriver(queue));
    return;
  }
  const PpdDriver::Driver driver = PpdDriver::FromPpd(fetched.ppd);
  const bool strict = QueueAccounting::IsStrict(fetched.ppd);
  // There is no default case, and a kind without a case would leave the line with no word on the
  // driver. A new kind therefore needs its own case here.
  switch (driver.kind) {
    case PpdDriver::Kind::Current:
      line.Add(std::string("its PPD takes the PDF of CUPS PDF processing through zrk-filter") +
               (driver.rawJobsToo ? ", raw jobs too" : ""));
      TellAccounting(driver, strict, queue, line);
      return;
    case PpdDriver::Kind::Older:
      line.AddFlaw("its PPD is an older one that sends PDF to zrk-filter past CUPS PDF processing",
                   GiveDriver(queue, strict));
      return;
    case PpdDriver::Kind::OtherLine:
      line.AddFlaw("its PPD sends jobs to zrk-filter by a line of no shipped driver (" + Quoted(driver.otherLine) + ")",
                   GiveDriver(queue, strict));
      return;
    case PpdDriver::Kind::WithoutFilter:
      line.AddFlaw("its PPD names no zrk-filter, so its jobs are not reported", GiveDriver(queue, strict));
      return;
  }
}

// strict: a job of the queue that could not reach the service waited, and did not print.
void TellState(const Printer& printer, bool strict, Line& line) {
  // The shell form of the name is for the commands in the remedies alone; what the scheduler sent
  // for display goes through Quoted instead.
  const std::string queue = ShellWord(printer.name);
  if (printer.acceptingJobs) {
    line.Add("accepts jobs");
  } else {
    line.AddFlaw("rejects jobs", AsRoot("cupsaccept " + queue));
  }
  if (printer.state == IPP_PSTATE_STOPPED) {
    line.AddFlaw("disabled", AsRoot("cupsenable " + queue));
  } else {
    line.Add("enabled");
  }
  std::vector<std::string> alerts;
  // The keyword "none" stands for no reason at all in IPP, so it is left out: reasons of just
  // "none" give "alerts: none", as an empty list does. Listing a reason does not change the line's
  // status.
  for (const std::string& reason : printer.stateReasons) {
    if (reason != "none") alerts.push_back(Quoted(reason));
  }
  line.Add("alerts: " + (alerts.empty() ? std::string("none") : Posix::Joined(alerts, ", ")));
  // A second pass, so that the full list of alerts comes first and the flaw that explains this one
  // follows it. The alert thus shows twice: by its keyword, then by what it means for the jobs,
  // which depends on strict.
  for (const std::string& reason : printer.stateReasons) {
    if (reason != Constants::serviceUnreachableReason) continue;
    line.AddFlaw(
        strict ? "so a job of it could not reach the print agent service"
               : "so a job of it could not reach the print agent service and printed unreported",
        "start or repair the print agent service; the alert goes with the next job of the queue that reaches it");
  }
  if (!printer.stateMessage.empty()) line.Add("message: " + Quoted(printer.stateMessage));
}

// What the strict queues' lines need of the server, read for the first of them.
class StrictServer {
 public:
  explicit StrictServer(http_t* connection) : connection_(connection) {}
  // The first strict queue pays for the request, and the wait is announced under its name. Later
  // ones get the stored answer, whatever it was, so all strict lines of a run speak of the same
  // reading. Without a strict queue nothing is asked. The returned reference lives as long as this
  // object.
  const StrictQueue::Server& Get(Check::Progress& progress, const std::string& name) {
    if (!server_) {
      progress.Waiting(name, "the scheduler to answer the request to list its jobs");
      server_ = StrictQueue::Read(connection_);
    }
    return *server_;
  }

 private:
  // Borrowed from the caller of Run; it must stay open while this object is used, and is not
  // closed here.
  http_t* connection_;
  std::optional<StrictQueue::Server> server_;
};

// The strict queues' jobs summed up, for the check's figures.
void AddTo(StrictQueue::Tally& total, const StrictQueue::Tally& queue) {
  // One queue whose jobs could not be listed makes the whole total unknown, and no later queue can
  // undo that. Counts add up, but the wait is a maximum: queues with 2 and 3 waiting jobs and
  // longest waits of 40 and 90 seconds give 5 jobs and 90 seconds.
  total.jobsListed = total.jobsListed && queue.jobsListed;
  total.waiting += queue.waiting;
  total.stopped += queue.stopped;
  total.longestWaitSeconds = std::max(total.longestWaitSeconds, queue.longestWaitSeconds);
}

// A sum that lacks a queue would pass for a true figure, so nothing is measured at all unless the
// jobs of every queue added were listed.
void Measure(const StrictQueue::Tally& jobs, Check::Progress& progress) {
  if (!jobs.jobsListed) return;  // not known
  progress.Measured(Figures::waitingJobs, jobs.waiting);
  progress.Measured(Figures::stoppedJobs, jobs.stopped);
  progress.Measured(Figures::longestWait, jobs.longestWaitSeconds);
}

Check::Finding OfQueue(http_t* connection, const Printer& printer, StrictServer& strict, Check::Progress& progress,
                       StrictQueue::Tally& jobs) {
  const std::string name = "queue " + Quoted(printer.name);
  progress.Waiting(name, "the scheduler to send the PPD of " + Quoted(printer.name));
  Line line;
  line.Add(Quoted(printer.deviceUri));
  const QueuePpd::Fetched fetched = QueuePpd::Fetch(connection, printer.name);
  // A PPD that is missing or failed to arrive leaves this false, so the queue's jobs are then
  // neither read nor added to the figures.
  const bool isStrict = fetched.outcome == QueuePpd::Fetched::Outcome::Ppd && QueueAccounting::IsStrict(fetched.ppd);
  TellDriver(fetched, printer.name, line);
  TellState(printer, isStrict, line);
  if (isStrict) {
    AddTo(jobs,
          StrictQueue::Tell(strict.Get(progress, name), printer.name, printer.opPolicy, line, std::time(nullptr)));
  }
  return line.Finding(name);
}

// A queue made from one of the driver's models whose device URI is no zrk:// one: harmless when it
// is open, its jobs passing untouched, but a strict one's jobs never print. Its URI is not shown:
// another backend's may hold a password.
std::optional<Check::Finding> OfQueueElsewhere(http_t* connection, const Printer& printer, Check::Progress& progress) {
  // rfind with position 0 can match only at the start, so this asks whether the model's name
  // begins with the driver's nickname. It stands before the fetch to spare queues of other drivers
  // a PPD request.
  if (printer.makeAndModel.rfind(Constants::driverNickName, 0) != 0) return std::nullopt;
  const std::string name = "queue " + Quoted(printer.name);
  progress.Waiting(name, "the scheduler to send the PPD of " + Quoted(printer.name));
  const QueuePpd::Fetched fetched = QueuePpd::Fetch(connection, printer.name);
  if (fetched.outcome != QueuePpd::Fetched::Outcome::Ppd || !QueueAccounting::IsStrict(fetched.ppd))
    return std::nullopt;
  Line line;
  line.AddFlaw(
      std::string("strict accounting, but its device URI holds no ") + Constants::zrkBackendUrl +
          ", so none of its jobs prints",
      "make it send its jobs to the print agent, " + AsRoot("lpadmin -p " + ShellWord(printer.name) + " -v " +
                                                            ShellWord(QueueAccounting::AgentDeviceUri(printer.name))),
      Check::Status::Critical);
  return line.Finding(name);
}

Check::Finding NoQueue(Check::Progress& progress) {
  progress.Waiting(noQueueName, std::string(Constants::cupsFilesConfPath) + " to be read");
  // Looks below the ServerBin folder that cups-files.conf sets, which is why the wait names that
  // file.
  const std::string backendPath = ProgramsCheck::Find().path + "/" + Constants::zrkBackendProgram;
  const std::string found = std::string("no queue sends its jobs to ") + Constants::zrkBackendUrl;
  const std::string make =
      std::string("make one, for example, as root: lpadmin -p Office -E -v zrk://office -m ") + Constants::shippedModel;
  // F_OK asks only whether the file exists, which is enough to choose between the two remedies;
  // its owner and mode are not looked at here.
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
    // A scheduler that answered with a refusal may answer root, while one that gave no answer
    // needs another try or a restart. Either way the run ends here, with no figures measured and
    // no warning of a missing queue, since neither is known.
    progress.Found(Check::Unknown(noQueueName, SchedulerCheck::Told(failure),
                                  failure.Answered() ? Remedies::RunAsRoot("the queues") : Remedies::Unanswered()));
    return;
  }
  bool any = false;
  StrictServer strict(connection);
  StrictQueue::Tally jobs;  // of no strict queue: none waits, none stopped
  for (const Printer& printer : printers) {
    if (!Text::Contains(printer.deviceUri, Constants::zrkBackendUrl)) {
      if (const std::optional<Check::Finding> elsewhere = OfQueueElsewhere(connection, printer, progress)) {
        progress.Found(*elsewhere);
      }
      continue;
    }
    progress.Found(OfQueue(connection, printer, strict, progress, jobs));
    any = true;
  }
  Measure(jobs, progress);
  // A queue told by OfQueueElsewhere does not set any, so its critical line and this warning can
  // stand in one report.
  if (!any) progress.Found(NoQueue(progress));
}

}  // namespace AgentUnix::QueuesCheck
