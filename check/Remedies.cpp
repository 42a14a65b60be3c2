/*
 * Builds the sentences that tell an administrator what to do, as plain strings put together from
 * the constants for paths and program names. Nothing is run here. Where a text holds a command,
 * the words before it say what it needs and costs.
 */
#include "check/Remedies.h"

#include "check/CheckConstants.h"
#include "common/Constants.h"

namespace AgentUnix::Remedies {

// The package's own helper calls the library: the remedy needs nothing the package does not bring.
std::string Register() {
  return std::string("register it with RegisterZrkNotifier() of ") + Constants::ippToolsLibraryPath +
         ", which restarts CUPS, as root: " + Constants::registerNotifierPath;
}

std::string RegisterAfresh() {
  return std::string("end them all and register it once with RegisterZrkNotifier() of ") +
         Constants::ippToolsLibraryPath +
         ", which restarts CUPS (the first command waits until CUPS has written its subscriptions file without "
         "them), as root: " +
         Constants::cancelSubscriptionsPath + " && " + Constants::registerNotifierPath;
}

std::string RunAsRoot(const std::string& what) {
  // The argument is set into the sentence as it stands, so it must read on from "check": "the
  // queues" gives "as root to check the queues".
  return std::string("run ") + Constants::checkProgramName + " as root to check " + what +
         " (a monitor of another user: through sudo, as zrk-print-agent-check(8) shows)";
}

std::string StartCups() { return "start CUPS as root: systemctl start cups"; }

std::string RestartCups() {
  return std::string("restart CUPS as root, which deletes the backups in ") + Constants::cupsTempoFolder +
         ": systemctl restart cups";
}

// RestartCups comes last, so its warning about the backups goes along and its command still ends
// the text.
std::string Unanswered() { return "check again; if the scheduler still does not answer, " + RestartCups(); }

std::string CheckAgain() { return "check again, and give the check more time (-t SECONDS) if it runs out again"; }

}  // namespace AgentUnix::Remedies
