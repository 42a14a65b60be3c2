// A printer change the service was not told of, through the real zrk-notifier with its standard
// input kept open and no further event: the notifier asks the service again after its pause, tells
// it once it is back, and then sends nothing more; while the service stays away it waits at next to
// no cost, asking a few times a minute. Each case waits out the pause, or a minute: label "slow".
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "AgentStandIn.h"
#include "DocumentedNumbers.h"
#include "LogLines.h"
#include "NotifierRun.h"
#include "ProductConstants.h"
#include "RunTrace.h"
#include "RunningProcesses.h"

namespace ZrkTest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using Documented::owedChangeRetry;
using Documented::Seconds;

const std::string refused = "refused the connection";

std::size_t TimesAskedAgain(const std::string& errors) {
  std::size_t asked = 0;
  for (const std::string& message : LogMessages(errors, "debug")) {
    if (message == " [notifier] Passing on the printer changes not passed on") ++asked;
  }
  return asked;
}

TEST(OwedChangeWithoutEvents, ReachesTheServiceBackAfterThePauseAndOnlyOnce) {
  OwingNotifier owing;
  ASSERT_TRUE(owing.gaveUp);
  AgentStandIn service;

  ASSERT_TRUE(service.WaitForRequests(cupsChangeApi, 1, 60s)) << "not told within a minute";
  const double took = std::chrono::duration<double>(Clock::now() - owing.gaveUpAt).count();
  EXPECT_GE(took, Seconds(owedChangeRetry) - 1.0) << "asked again before the pause was over";
  EXPECT_LT(took, Seconds(owedChangeRetry) + 5.0);
  std::this_thread::sleep_for(owedChangeRetry + 3s);  // a second pause: nothing more is owed
  const ProcessResult result = owing.notifier.End();
  const RunTrace traced(result);

  EXPECT_EQ(service.Requests().size(), 1u);
  EXPECT_EQ(result.errors, owing.expected.ToldAgain().OwedChangesReached().ReadingEnded().Text());
}

// A minute with the service away and no event: the notifier sleeps in its wait for input between
// its attempts, a few of them, then ends with the change still owed as its last line.
TEST(OwedChangeWithoutEvents, WaitsAMinuteForTheServiceAtNextToNoCost) {
  OwingNotifier owing;
  ASSERT_TRUE(owing.gaveUp);
  const double cpuBefore = CpuSeconds(owing.notifier.Pid());
  std::this_thread::sleep_until(owing.gaveUpAt + 62s);
  const double cpuSpent = CpuSeconds(owing.notifier.Pid()) - cpuBefore;
  const ProcessResult result = owing.notifier.End();
  const RunTrace traced(result);

  std::cout << "zrk-notifier used " << cpuSpent << " s of CPU time in a minute of waiting, asking "
            << TimesAskedAgain(result.errors) << " times\n";
  EXPECT_LT(cpuSpent, 0.5) << "s of CPU time in a minute";
  const std::size_t expectedTimes = static_cast<std::size_t>(60 / owedChangeRetry.count());
  EXPECT_GE(TimesAskedAgain(result.errors), expectedTimes - 1);
  EXPECT_LE(TimesAskedAgain(result.errors), expectedTimes + 1);
  const std::vector<std::string> lines = Lines(result.errors);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], NotifierLog(result.pid).StillNotPassedOn(refused).Text());
  EXPECT_EQ(lines[lines.size() - 2], NotifierLog(result.pid).ReadingEnded().Text());
  EXPECT_EQ(lines.back(), NotifierLog(result.pid).EndsWithChangesOwed(refused).Text());
}

}  // namespace
}  // namespace ZrkTest
