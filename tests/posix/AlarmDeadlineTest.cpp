// The alarm deadline ends a program that waits past it with its own line and status, also when
// the program was started with SIGALRM blocked, and not at all once it is stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "posix/AlarmDeadline.h"

namespace AgentUnix::Posix {
namespace {

struct TestEnding {
  static constexpr char line[] = "zrk-posix-test: out of time\n";
  static constexpr int status = 7;
};

// Waits well past the deadline, then ends as if none had been set, so a deadline that does not
// fire fails the case rather than hold it.
[[noreturn]] void WaitPastTheDeadline() {
  for (int second = 0; second < 4; ++second) sleep(1);
  _exit(0);
}

void BlockAlarms() {
  sigset_t alarms;
  sigemptyset(&alarms);
  sigaddset(&alarms, SIGALRM);
  sigprocmask(SIG_BLOCK, &alarms, nullptr);
}

TEST(AlarmDeadlineDeathTest, EndsTheWaitWithItsLineAndStatus) {
  EXPECT_EXIT(
      {
        AlarmDeadline::Start<TestEnding>(1);
        WaitPastTheDeadline();
      },
      testing::ExitedWithCode(TestEnding::status), "^zrk-posix-test: out of time\n$");
}

TEST(AlarmDeadlineDeathTest, HoldsWhenStartedWithAlarmsBlocked) {
  EXPECT_EXIT(
      {
        BlockAlarms();
        AlarmDeadline::Start<TestEnding>(1);
        WaitPastTheDeadline();
      },
      testing::ExitedWithCode(TestEnding::status), "out of time");
}

TEST(AlarmDeadlineDeathTest, StoppedItEndsNothing) {
  EXPECT_EXIT(
      {
        AlarmDeadline::Start<TestEnding>(1);
        AlarmDeadline::Stop();
        sleep(2);
        _exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace AgentUnix::Posix
