/*
 * Builds the advice texts that several checks share, from fixed wording and the paths and names in
 * Constants. The longer ones are put together from the shorter: RegisterAfresh ends in Register,
 * and Unanswered in RestartCups, so a change to either shows in both places.
 */
#include "check/Remedies.h"

#include "check/CheckConstants.h"
#include "common/Constants.h"

namespace AgentUnix::Remedies {

std::string Register() {
  // The library's path is the program's argument, so the command needs no quotes inside quotes.
  return std::string("register it as root with RegisterZrkNotifier() of ") + Constants::ippToolsLibraryPath +
         ", which restarts CUPS: python3 -c \"import ctypes, sys; ctypes.CDLL(sys.argv[1]).RegisterZrkNotifier()\" " +
         Constants::ippToolsLibraryPath;
}

std::string RegisterAfresh() {
  // The order matters: registering before the old subscriptions are ended would let the new one be
  // ended with them.
  return std::string("end them all as root with ") + Constants::cancelSubscriptionsPath +
         " (it waits until CUPS has written its subscriptions file without them), then " + Register();
}

std::string RunAsRoot(const std::string& what) {
  // The caller's text completes the sentence: "the queues" gives "as root to check the queues".
  return std::string("run ") + Constants::checkProgramName + " as root to check " + what +
         " (a monitor of another user: through sudo, as zrk-print-agent-check(8) shows)";
}

std::string StartCups() { return "start CUPS as root: systemctl start cups"; }

std::string RestartCups() {
  // The loss is named ahead of the command, so that it is read before the command is pasted.
  return std::string("restart CUPS as root, which deletes the backups in ") + Constants::cupsTempoFolder +
         ": systemctl restart cups";
}

std::string Unanswered() { return "check again; if the scheduler still does not answer, " + RestartCups(); }

std::string CheckAgain() { return "check again, and give the check more time (-t SECONDS) if it runs out again"; }

}  // namespace AgentUnix::Remedies
