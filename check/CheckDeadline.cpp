/*
 * Starts and stops the process's alarm, and fixes at compile time the line and exit status it ends
 * with.
 */
#include "check/CheckDeadline.h"

#include "posix/AlarmDeadline.h"

#include "check/CheckConstants.h"

namespace AgentUnix::CheckDeadline {
namespace {

struct ReportNotOut {
  static constexpr char line[] = "zrk-print-agent-check: its time ran out before its report was written out\n";
  static constexpr int status = Constants::checkUnknownStatus;
};
// The header promises status 3, so a changed constant stops the build here.
static_assert(Constants::checkUnknownStatus == 3, "the check ends with the status of UNKNOWN");

}  // namespace

void Start(unsigned seconds) { Posix::AlarmDeadline::Start<ReportNotOut>(seconds); }

void Stop() { Posix::AlarmDeadline::Stop(); }

}  // namespace AgentUnix::CheckDeadline
