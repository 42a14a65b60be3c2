// zrk-print-agent-check: tells whether this print server is set up for the print agent, in the
// manner of a monitoring plugin: a summary line, then one line per check, "STATUS NAME: what was
// found; what to do", and an exit status a monitor acts on (0 OK, 1 WARNING, 2 CRITICAL,
// 3 UNKNOWN: the check could not be made). It only looks: it changes nothing, and it sends the
// print agent service nothing but a TCP connection.
//   usage: zrk-print-agent-check [--json]
#include <iostream>
#include <optional>

#include "check/CheckConstants.h"
#include "check/CheckDeadline.h"
#include "check/JsonReport.h"
#include "check/LogLevelCheck.h"
#include "check/Options.h"
#include "check/ProgramsCheck.h"
#include "check/QueuesCheck.h"
#include "check/SchedulerCheck.h"
#include "check/ServiceCheck.h"
#include "check/SpoolCheck.h"
#include "check/SubscriptionCheck.h"
#include "check/TextReport.h"
#include "check/Verdict.h"
#include "common/Signals.h"
#include "scheduler/LocalScheduler.h"

namespace {

using namespace AgentUnix;

void Add(Check::Findings& findings, Check::Findings more) {
  for (Check::Finding& finding : more) findings.push_back(std::move(finding));
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options::Chosen> options = Options::Parse(argc, argv);
  if (!options) {
    std::cerr << Options::usage << std::endl;
    return Constants::checkUnknownStatus;
  }
  Signals::IgnoreBrokenPipes();
  CheckDeadline::Start(options->json);

  const LocalScheduler::Reached scheduler =
      LocalScheduler::Connect(Constants::checkConnectMilliseconds, Constants::checkAnswerSeconds);
  http_t* connection = scheduler.connection.get();
  Check::Findings findings{SchedulerCheck::Of(scheduler)};
  findings.push_back(connection != nullptr ? SubscriptionCheck::Of(connection)
                                           : SchedulerCheck::WithoutScheduler(SubscriptionCheck::name));
  Add(findings, ProgramsCheck::Of(ProgramsCheck::Find()));
  Add(findings, connection != nullptr ? QueuesCheck::Of(connection)
                                      : Check::Findings{SchedulerCheck::WithoutScheduler(QueuesCheck::noQueueName)});
  findings.push_back(ServiceCheck::Of());
  Add(findings, SpoolCheck::Of(connection));
  findings.push_back(LogLevelCheck::Of());
  CheckDeadline::Stop();

  std::cout << (options->json ? JsonReport::Of(findings) : TextReport::Of(findings)) << std::flush;
  return Verdict::ExitStatus(Verdict::Overall(findings));
}
