// zrk-cancel-notifier-subscriptions against a scheduler that runs and does not answer, or answers
// a byte at a time: the removal stops with what to do, within the program's deadline for the
// scheduler, and the scheduler keeps the subscription. Half a minute and a minute: label "slow".
#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "CancelSubscriptions.h"
#include "CupsScheduler.h"
#include "DocumentedNumbers.h"
#include "Files.h"
#include "Process.h"
#include "RawService.h"
#include "RunTrace.h"
#include "RunningProcesses.h"
#include "SchedulerSubscriptions.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
namespace Documented = ZrkTest::Documented;

// The program as the package's removal runs it; through prefix first, if given (zrk-block-alarms).
ZrkTest::ProcessResult RunProgram(const std::string& prefix = "") {
  ZrkTest::ProcessSpec spec = ZrkTest::CancelSubscriptionsSpec();
  if (!prefix.empty()) {
    spec.arguments = {prefix, spec.program};
    spec.program = prefix;
  }
  return ZrkTest::Run(ZrkTest::CupsScheduler::AsSchedulerUser(spec), 150s);
}

constexpr const char* subscriptionsPath = "/etc/cups/subscriptions.conf";

// The file as cupsd writes it, with one subscription that starts the notifier.
void WriteFileNamingTheNotifier() {
  ZrkTest::WriteFile(subscriptionsPath,
                     "# Written by cupsd\nNextSubscriptionId 2\n<Subscription 1>\nEvents all\nOwner root\n"
                     "Recipient zrk-notifier://\nLeaseDuration 0\nInterval 0\nExpirationTime 0\nNextEventId 1\n"
                     "</Subscription>\n",
                     0640);
}

// A scheduler that takes the notifier's subscription from its file, and writes the file again
// only so many seconds after a change.
std::unique_ptr<ZrkTest::CupsScheduler> SchedulerWritingItsFileAfter(int seconds) {
  ZrkTest::CupsScheduler::Settings settings;
  settings.dirtyCleanInterval = seconds;
  auto scheduler = std::make_unique<ZrkTest::CupsScheduler>(settings);
  scheduler->AddNotifier("zrk-notifier", ZRK_NOTIFIER_PATH);
  WriteFileNamingTheNotifier();
  scheduler->Start();
  return scheduler;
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
  const ZrkTest::RunTrace trace(result);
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

// Debian's scheduler writes its file 30 s after a change: the program waits for it, so the file
// no longer names the notifier once the program is done.
TEST(CancelNotifierSubscriptionsSlow, SchedulerThatWritesItsFileAfterDebiansIntervalIsWaitedFor) {
  const auto scheduler = SchedulerWritingItsFileAfter(30);
  ASSERT_EQ(ZrkTest::SchedulerSubscriptions().size(), 1u);
  const auto start = std::chrono::steady_clock::now();
  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.output,
            "zrk-cancel-notifier-subscriptions: cancelled subscription 1 (zrk-notifier://)\n"
            "zrk-cancel-notifier-subscriptions: waiting for the scheduler to write /etc/cups/subscriptions.conf\n");
  EXPECT_GE(SecondsSince(start), 25.0);
  EXPECT_THAT(ZrkTest::ReadFile(subscriptionsPath), Not(HasSubstr("zrk-notifier")));
}

// A scheduler that does not write its file within the program's wait: the program says so and
// ends without failing, the subscriptions being ended. Its deadline for the scheduler's answers
// no longer runs while it waits.
TEST(CancelNotifierSubscriptionsSlow, SchedulerThatDoesNotWriteItsFileIsWaitedForAMinute) {
  const auto scheduler = SchedulerWritingItsFileAfter(600);
  const auto start = std::chrono::steady_clock::now();
  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  const double took = SecondsSince(start);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_THAT(result.output, HasSubstr("zrk-cancel-notifier-subscriptions: the scheduler has not rewritten "
                                       "/etc/cups/subscriptions.conf yet; it drops them there at its next write\n"));
  EXPECT_GE(took, static_cast<double>(Documented::removalSchedulerDeadline.count()));
  EXPECT_LT(took, 70.0);
  EXPECT_THAT(ZrkTest::SchedulerSubscriptions(), ::testing::IsEmpty());
}

// A scheduler that sends its answer a byte at a time keeps every single wait short; the program's
// deadline for the scheduler ends it all the same, also when its parent blocks SIGALRM.
class TricklingScheduler : public ::testing::TestWithParam<const char*> {};

TEST_P(TricklingScheduler, IsGivenUpAfter60Seconds) {
  const ZrkTest::RawService trickling({ZrkTest::RawService::CloseAtOnce(),
                                       ZrkTest::RawService::Dripping("HTTP/1.1 200 OK\r\n", "X-Note: a\r\n", 500ms)},
                                      ZrkTest::UnixSocket{ZrkTest::CupsScheduler::SocketPath()});

  const auto start = std::chrono::steady_clock::now();
  const ZrkTest::ProcessResult result = RunProgram(GetParam());
  const ZrkTest::RunTrace trace(result);
  const double took = SecondsSince(start);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(
      result.errors,
      "zrk-cancel-notifier-subscriptions: the scheduler did not finish answering within " +
          Documented::SecondsText(Documented::removalSchedulerDeadline) +
          "\n"
          "zrk-cancel-notifier-subscriptions: restart CUPS (systemctl restart cups) and remove the package again\n");
  EXPECT_GE(took, 59.5);
  EXPECT_LT(took, 70.0);
}

INSTANTIATE_TEST_SUITE_P(Parents, TricklingScheduler, ::testing::Values("", ZRK_BLOCK_ALARMS_PATH),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           return std::string(row.param).empty() ? "AsStarted" : "WithSigalrmBlocked";
                         });

}  // namespace
