#include "NotifierRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "Constants.h"
#include "Files.h"

namespace ZrkTest {

ProcessSpec NotifierSpec(const std::vector<std::string>& arguments) {
  ProcessSpec spec;
  spec.program = ZRK_NOTIFIER_PATH;
  spec.arguments = {ZRK_NOTIFIER_PATH};
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  spec.environment = {"PATH=/usr/bin:/bin", "CUPS_SERVERROOT=/etc/cups", "LANG=C"};
  return spec;
}

bool WaitUntilReadingInput(pid_t pid, std::chrono::milliseconds timeout) {
  // The kernel shows the call a process is blocked in: its number, then its arguments.
  const std::string readingInput = std::to_string(SYS_read) + " 0x0 ";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadFile("/proc/" + std::to_string(pid) + "/syscall").rfind(readingInput, 0) == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

NotifierLog& NotifierLog::NotPassedOn(const std::string& event, const std::string& why) {
  return CupsWarning("The printer change " + event + " is not passed on: the print agent service at " +
                     AgentUnix::Constants::serviceAddress + " " + why);
}

NotifierLog& NotifierLog::Reported() { return Debug(std::string(" POST ") + AgentUnix::Constants::cupsChangeApi); }

}  // namespace ZrkTest
