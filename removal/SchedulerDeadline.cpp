#include "removal/SchedulerDeadline.h"

#include <signal.h>
#include <unistd.h>

#include "common/Signals.h"
#include "removal/RemovalConstants.h"

namespace AgentUnix::SchedulerDeadline {
namespace {

// Written whole by the signal handler, which may call nothing but write(2) and _exit(2).
constexpr char passed[] =
    "zrk-cancel-notifier-subscriptions: the scheduler did not finish answering within 60 s\n"
    "zrk-cancel-notifier-subscriptions: restart CUPS (systemctl restart cups) and remove the package again\n";
static_assert(Constants::removalSchedulerDeadlineSeconds == 60, "the line above names the deadline");

void EndAtTheDeadline(int) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, passed, sizeof passed - 1);
  _exit(1);
}

}  // namespace

void Start() {
  struct sigaction atDeadline = {};
  atDeadline.sa_handler = EndAtTheDeadline;
  sigemptyset(&atDeadline.sa_mask);
  sigaction(SIGALRM, &atDeadline, nullptr);
  Signals::UnblockAlarms();
  alarm(Constants::removalSchedulerDeadlineSeconds);
}

void Stop() { alarm(0); }

}  // namespace AgentUnix::SchedulerDeadline
