// zrk-print-agent-check: tells whether this print server is set up for the print agent, in the
// manner of a monitoring plugin: a summary line, then one line per check, "STATUS NAME: what was
// found; what to do", and an exit status a monitor acts on (0 OK, 1 WARNING, 2 CRITICAL,
// 3 UNKNOWN: the check could not be made). It only looks: it changes nothing, and it sends the
// print agent service nothing but a TCP connection. The whole check ends within its time.
//   usage: zrk-print-agent-check [--json] [-t SECONDS], or --help, or --version
#include <chrono>
#include <iostream>
#include <vector>

#include "posix/AlarmDeadline.h"

#include "check/AllChecks.h"
#include "check/CheckConstants.h"
#include "check/Figures.h"
#include "check/LineText.h"
#include "check/Options.h"
#include "check/Report.h"
#include "common/Signals.h"

namespace {

using namespace AgentUnix;

// The last guard of the check's time: the checks themselves end at their deadline whatever they
// wait for (SideBySide.h), so this fires only when the report cannot be written out in time (a
// monitor that no longer reads it). The check then says so on standard error and ends with
// status 3, UNKNOWN, whatever the program was started with: SIGALRM is unblocked.
struct ReportNotOut {
  static constexpr char line[] = "zrk-print-agent-check: its time ran out before its report was written out\n";
  static constexpr int status = Constants::checkUnknownStatus;
};
static_assert(Constants::checkUnknownStatus == 3, "the check ends with the status of UNKNOWN");

// A monitor shows what the check prints on standard output, so a command line it does not take
// is told there, as the check's UNKNOWN.
int Refuse(const std::string& why) {
  std::cout << Constants::checkProgramName << " UNKNOWN: " << LineText::Printable(why) << "; " << Options::usage
            << std::endl;
  return Constants::checkUnknownStatus;
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  const Options::Chosen options = Options::Parse(argc, argv);
  // --help and --version end with UNKNOWN too, as a monitoring plugin's do: no check was made.
  switch (options.action) {
    case Options::Chosen::Action::Refuse:
      return Refuse(options.refusal);
    case Options::Chosen::Action::Help:
      std::cout << Options::Help() << std::flush;
      return Constants::checkUnknownStatus;
    case Options::Chosen::Action::Version:
      std::cout << Constants::checkProgramName << " " << ZRK_VERSION << std::endl;
      return Constants::checkUnknownStatus;
    case Options::Chosen::Action::Check:
      break;
  }
  Signals::IgnoreBrokenPipes();
  Posix::AlarmDeadline::Start<ReportNotOut>(options.seconds);
  const AllChecks::Results results = AllChecks::Run(options.seconds);
  const std::vector<Figures::Figure> figures =
      Figures::Of(results.findings, results.measured,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), options.seconds);
  std::cout << (options.json ? Report::AsJson(results.findings, figures) : Report::AsText(results.findings, figures))
            << std::flush;
  Posix::AlarmDeadline::Stop();
  return Report::ExitStatus(Report::Overall(results.findings));
}
