// zrk-cancel-notifier-subscriptions against a scheduler that runs and does not answer, or answers
// a byte at a time: the removal stops with what to do, within the program's deadline for the
// scheduler, and the scheduler keeps the subscription. Half a minute and a minute: label "slow".
#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "CupsScheduler.h"
#include "Files.h"
#include "Process.h"
#include "RawService.h"
#include "RunningProcesses.h"
#include "SchedulerSubscriptions.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

ZrkTest::ProcessResult RunProgram() {
  ZrkTest::ProcessSpec spec;
  spec.program = ZRK_CANCEL_SUBSCRIPTIONS_PATH;
  spec.arguments = {"zrk-cancel-notifier-subscriptions"};
  spec.environment = {"PATH=/usr/bin:/bin", "LANG=C"};
  return ZrkTest::Run(ZrkTest::CupsScheduler::AsSchedulerUser(spec), 150s);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A scheduler that was halted (SIGSTOP) still takes connections into its queue, but answers none:
// it is running, so its file is not edited, and the removal stops after the answer's timeout.
TEST(CancelNotifierSubscriptionsSlow, HaltedSchedulerStopsTheRemoval) {
  ZrkTest::CupsScheduler scheduler;
  scheduler.AddNotifier("zrk-notifier", ZRK_NOTIFIER_PATH);
  scheduler.Start();
  ZrkTest::CreateServerSubscription("zrk-notifier://");
  const auto cupsd = ZrkTest::RunningProcesses("cupsd");
  ASSERT_EQ(cupsd.size(), 1u);
  ASSERT_EQ(kill(cupsd[0], SIGSTOP), 0);

  const auto start = std::chrono::steady_clock::now();
  const ZrkTest::ProcessResult result = RunProgram();
  const double took = SecondsSince(start);
  kill(cupsd[0], SIGCONT);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.errors, HasSubstr("zrk-cancel-notifier-subscriptions: the scheduler did not answer the request to "
                                       "list its subscriptions: "));
  EXPECT_THAT(result.errors, Not(HasSubstr("Success")));
  EXPECT_THAT(result.errors, HasSubstr("restart CUPS (systemctl restart cups) and remove the package again"));
  EXPECT_THAT(result.output, Not(HasSubstr("removed")));
  EXPECT_LT(took, 65.0);
  ASSERT_EQ(ZrkTest::SchedulerSubscriptions().size(), 1u) << "the scheduler keeps the subscription";
}

// A scheduler that sends its answer a byte at a time keeps every single wait short; the program's
// deadline for the scheduler ends it all the same.
TEST(CancelNotifierSubscriptionsSlow, TricklingSchedulerIsGivenUpAfter60Seconds) {
  const ZrkTest::RawService trickling({ZrkTest::RawService::CloseAtOnce(),
                                       ZrkTest::RawService::Dripping("HTTP/1.1 200 OK\r\n", "X-Note: a\r\n", 500ms)},
                                      ZrkTest::UnixSocket{ZrkTest::CupsScheduler::SocketPath()});

  const auto start = std::chrono::steady_clock::now();
  const ZrkTest::ProcessResult result = RunProgram();
  const double took = SecondsSince(start);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            "zrk-cancel-notifier-subscriptions: the scheduler did not finish answering within 60 s\n"
            "zrk-cancel-notifier-subscriptions: restart CUPS (systemctl restart cups) and remove the package again\n");
  EXPECT_GE(took, 59.5);
  EXPECT_LT(took, 70.0);
}

}  // namespace
