#include "check/CheckDeadline.h"

#include <signal.h>
#include <unistd.h>

#include "check/CheckConstants.h"
#include "common/Signals.h"

namespace AgentUnix::CheckDeadline {
namespace {

// Written whole by the signal handler, which may call nothing but write(2) and _exit(2).
constexpr char passed[] = "zrk-print-agent-check: its time ran out before its report was written out\n";
static_assert(Constants::checkUnknownStatus == 3, "the handler ends with the status of UNKNOWN");

void EndAtTheDeadline(int) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, passed, sizeof passed - 1);
  _exit(Constants::checkUnknownStatus);
}

}  // namespace

void Start(unsigned seconds) {
  struct sigaction atDeadline = {};
  atDeadline.sa_handler = EndAtTheDeadline;
  sigemptyset(&atDeadline.sa_mask);
  sigaction(SIGALRM, &atDeadline, nullptr);
  Signals::UnblockAlarms();
  alarm(seconds);
}

void Stop() { alarm(0); }

}  // namespace AgentUnix::CheckDeadline
