#include "check/SchedulerCheck.h"

#include <string>

#include "scheduler/SchedulerConstants.h"

namespace AgentUnix::SchedulerCheck {

Check::Finding Of(const LocalScheduler::Reached& scheduler) {
  constexpr const char* name = "scheduler";
  switch (scheduler.state) {
    case LocalScheduler::Reached::State::Answering:
      return Check::Ok(name, "the local CUPS scheduler answers");
    case LocalScheduler::Reached::State::Stopped:
      return Check::Critical(name,
                             std::string("the local CUPS scheduler does not run: ") + Constants::cupsDomainSocketPath +
                                 " and its port refuse connections",
                             "start CUPS: systemctl start cups");
    case LocalScheduler::Reached::State::NotAnswering:
      break;
  }
  return Check::Critical(name, "the local CUPS scheduler runs but does not answer: " + scheduler.seen,
                         "restart CUPS: systemctl restart cups");
}

Check::Finding WithoutScheduler(const char* name) {
  return Check::Unknown(name, "not checked, since the scheduler does not answer", "see the scheduler line");
}

}  // namespace AgentUnix::SchedulerCheck
