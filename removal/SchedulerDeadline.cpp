/*
 * Binds the general alarm deadline to the removal's message, exit status and time limit. Stop must
 * come before work that may outlast the limit, or the alarm ends the program in the middle of it.
 */
#include "removal/SchedulerDeadline.h"

#include "posix/AlarmDeadline.h"

#include "removal/RemovalConstants.h"

namespace AgentUnix::SchedulerDeadline {
namespace {

struct SchedulerTooSlow {
  static constexpr char line[] =
      "zrk-cancel-notifier-subscriptions: the scheduler did not finish answering within 60 s\n"
      "zrk-cancel-notifier-subscriptions: restart CUPS (systemctl restart cups) and remove the package again\n";
  static constexpr int status = 1;
};
// The text is fixed at compile time, so changing the constant stops the build until the message
// agrees.
static_assert(Constants::removalSchedulerDeadlineSeconds == 60, "the line above names the deadline");

}  // namespace

void Start() { Posix::AlarmDeadline::Start<SchedulerTooSlow>(Constants::removalSchedulerDeadlineSeconds); }

void Stop() { Posix::AlarmDeadline::Stop(); }

}  // namespace AgentUnix::SchedulerDeadline
