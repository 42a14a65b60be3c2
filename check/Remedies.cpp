#include "check/Remedies.h"

#include "check/CheckConstants.h"

namespace AgentUnix::Remedies {

std::string Register() {
  // The library's path is the program's argument, so the command needs no quotes inside quotes.
  return std::string("register it as root with RegisterZrkNotifier() of ") + Constants::ippToolsLibraryPath +
         ", which restarts CUPS: python3 -c \"import ctypes, sys; ctypes.CDLL(sys.argv[1]).RegisterZrkNotifier()\" " +
         Constants::ippToolsLibraryPath;
}

std::string RegisterAfresh() {
  return std::string("end them all as root with ") + Constants::cancelSubscriptionsPath + ", then " + Register();
}

std::string RunAsRoot(const std::string& what) {
  return std::string("run ") + Constants::checkProgramName + " as root to check " + what;
}

}  // namespace AgentUnix::Remedies
