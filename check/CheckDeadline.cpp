#include "check/CheckDeadline.h"

#include <signal.h>
#include <unistd.h>

#include "check/CheckConstants.h"

namespace AgentUnix::CheckDeadline {
namespace {

// Written whole by the signal handler, which may call nothing but write(2) and _exit(2).
constexpr char textReport[] =
    "zrk-print-agent-check CRITICAL: 1 CRITICAL (scheduler)\n"
    "CRITICAL scheduler: the local CUPS scheduler did not finish answering within 45 s; restart CUPS: systemctl "
    "restart cups\n";
constexpr char jsonReport[] =
    "{\"status\":\"CRITICAL\",\"exit_status\":2,\"summary\":\"zrk-print-agent-check CRITICAL: 1 CRITICAL "
    "(scheduler)\",\"checks\":[\n"
    "{\"name\":\"scheduler\",\"status\":\"CRITICAL\",\"found\":\"the local CUPS scheduler did not finish answering "
    "within 45 s\",\"what_to_do\":\"restart CUPS: systemctl restart cups\"}\n"
    "]}\n";
static_assert(Constants::checkDeadlineSeconds == 45, "the reports above name the deadline");
static_assert(Constants::checkCriticalStatus == 2, "the reports above name the exit status");

template <const char* report, unsigned long length>
void EndAtTheDeadline(int) {
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, report, length);
  _exit(Constants::checkCriticalStatus);
}

}  // namespace

void Start(bool json) {
  struct sigaction atDeadline = {};
  atDeadline.sa_handler =
      json ? EndAtTheDeadline<jsonReport, sizeof jsonReport - 1> : EndAtTheDeadline<textReport, sizeof textReport - 1>;
  sigemptyset(&atDeadline.sa_mask);
  sigaction(SIGALRM, &atDeadline, nullptr);
  alarm(Constants::checkDeadlineSeconds);
}

void Stop() { alarm(0); }

}  // namespace AgentUnix::CheckDeadline
