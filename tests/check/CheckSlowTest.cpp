// zrk-print-agent-check against a scheduler that answers its first request and then sends every
// answer a byte at a time, so each single wait stays short: the checks that ask it run out of the
// check's default time, 45 s, and say so, as text and as JSON, while the others' lines print.
// Each case waits out the whole time: label "slow".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CheckFixture.h"
#include "CupsScheduler.h"
#include "RawService.h"

namespace {

using namespace ZrkTest;
using ::testing::HasSubstr;

class CheckDeadline : public CheckTest {
 protected:
  void SetUp() override { MakeServer("debug", 1); }
};

const std::string ranOut = "the check ran out of its 45 s waiting for the scheduler to answer the request to list its ";
const std::string checkAgain = "check again, and give the check more time (-t SECONDS) if it runs out again";

TEST_F(CheckDeadline, EndsTheChecksThatWaitAt45SecondsAndTellsThemAsText) {
  Server().scheduler.Stop();
  const RawService scheduler = AnswersFirstThenDrips();
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = RunCheck();
  const double took = SecondsSince(start);
  const std::vector<std::string> lines = LinesOf(result.output);
  ASSERT_EQ(lines.size(), 9u) << result.output;
  EXPECT_EQ(lines[0], "zrk-print-agent-check UNKNOWN: 2 UNKNOWN (subscription, queues), 6 OK");
  EXPECT_EQ(lines[1], "OK scheduler: the local CUPS scheduler answers at /run/cups/cups.sock");
  EXPECT_EQ(lines[2], "UNKNOWN subscription: " + ranOut + "subscriptions; " + checkAgain);
  EXPECT_EQ(lines[5], "UNKNOWN queues: " + ranOut + "queues; " + checkAgain);
  EXPECT_THAT(lines[6], HasSubstr("OK service: "));
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.errors, "");
  EXPECT_GE(took, 44.0);
  EXPECT_LT(took, 45.0);
  ExpectEveryLineListedInTheManualPage(result.output);
}

TEST_F(CheckDeadline, EndsTheChecksThatWaitAt45SecondsAndTellsThemAsJson) {
  Server().scheduler.Stop();
  const RawService scheduler = AnswersFirstThenDrips();
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = RunCheck({"--json"});
  const double took = SecondsSince(start);
  EXPECT_THAT(result.output, HasSubstr("{\"status\":\"UNKNOWN\",\"exit_status\":3,\"summary\":\"zrk-print-agent-check "
                                       "UNKNOWN: 2 UNKNOWN (subscription, queues), 6 OK\",\"checks\":[\n"));
  EXPECT_THAT(result.output, HasSubstr("\n{\"name\":\"subscription\",\"status\":\"UNKNOWN\",\"found\":\"" + ranOut +
                                       "subscriptions\",\"what_to_do\":\"" + checkAgain + "\"},\n"));
  EXPECT_THAT(result.output, HasSubstr("\n{\"name\":\"queues\",\"status\":\"UNKNOWN\",\"found\":\"" + ranOut +
                                       "queues\",\"what_to_do\":\"" + checkAgain + "\"},\n"));
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_GE(took, 44.0);
  EXPECT_LT(took, 45.0);
}

}  // namespace
