// zrk-print-agent-check against a scheduler that answers its first request and then sends every
// answer a byte at a time, so each single wait stays short: the checks that ask it run out of the
// check's default time, 45 s, and say so, as text and as JSON, while the others' lines print.
// And the jobs of a strict queue that stopped after waiting as long as MaxJobTime allows, printed
// by the command the check names. Each case waits out real times of a dozen seconds or more:
// label "slow".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "AgentStandIn.h"
#include "CheckFixture.h"
#include "CupsScheduler.h"
#include "DocumentedNumbers.h"
#include "Files.h"
#include "PrintServer.h"
#include "RawService.h"
#include "RunTrace.h"
#include "SamplePdf.h"

namespace {

using namespace ZrkTest;
using ::testing::HasSubstr;

class CheckDeadline : public CheckTest {
 protected:
  void SetUp() override { MakeServer("debug", 1); }
};

const std::string ranOut = "the check ran out of its " + Documented::SecondsText(Documented::checkTime) +
                           " waiting for the scheduler to answer the request to list its ";
const std::string checkAgain = "check again, and give the check more time (-t SECONDS) if it runs out again";

TEST_F(CheckDeadline, EndsTheChecksThatWaitAt45SecondsAndTellsThemAsText) {
  Server().scheduler.Stop();
  const RawService scheduler = AnswersFirstThenDrips();
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = RunCheck();
  const ZrkTest::RunTrace trace(result);
  const double took = SecondsSince(start);
  const std::vector<std::string> lines = ReportLines(result.output);
  ASSERT_EQ(lines.size(), Expected().size()) << result.output;
  EXPECT_EQ(lines[0], SummaryOf({lines.begin() + 1, lines.end()}));
  EXPECT_EQ(LineNamed(lines, "scheduler"), "OK scheduler: the local CUPS scheduler answers at /run/cups/cups.sock");
  EXPECT_EQ(LineNamed(lines, "subscription"), "UNKNOWN subscription: " + ranOut + "subscriptions; " + checkAgain);
  EXPECT_EQ(LineNamed(lines, "queues"), "UNKNOWN queues: " + ranOut + "queues; " + checkAgain);
  EXPECT_THAT(LineNamed(lines, "service"), HasSubstr("OK service: "));
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.errors, "");
  EXPECT_GE(took, Documented::Seconds(Documented::checkTime) - 1.0);
  EXPECT_LT(took, Documented::Seconds(Documented::checkTime));
  ExpectEveryLineListedInTheManualPage(result.output);
}

TEST_F(CheckDeadline, EndsTheChecksThatWaitAt45SecondsAndTellsThemAsJson) {
  Server().scheduler.Stop();
  const RawService scheduler = AnswersFirstThenDrips();
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = RunCheck({"--json"});
  const ZrkTest::RunTrace trace(result);
  const double took = SecondsSince(start);
  const std::string summary = Expected({"UNKNOWN subscription: " + ranOut + "subscriptions; " + checkAgain,
                                        "UNKNOWN queues: " + ranOut + "queues; " + checkAgain},
                                       {"queue Office"})[0];
  EXPECT_THAT(result.output,
              HasSubstr("{\"status\":\"UNKNOWN\",\"exit_status\":3,\"summary\":\"" + summary + "\",\"figures\":{"));
  // What the checks that ran out of time would have measured is not known.
  EXPECT_THAT(result.output, HasSubstr("\"waiting_jobs\":null,\"stopped_jobs\":null,\"backups\":0,"
                                       "\"longest_wait\":null,"));
  EXPECT_THAT(result.output, HasSubstr("},\"checks\":[\n"));
  EXPECT_THAT(result.output, HasSubstr("\n{\"name\":\"subscription\",\"status\":\"UNKNOWN\",\"found\":\"" + ranOut +
                                       "subscriptions\",\"what_to_do\":\"" + checkAgain + "\"},\n"));
  EXPECT_THAT(result.output, HasSubstr("\n{\"name\":\"queues\",\"status\":\"UNKNOWN\",\"found\":\"" + ranOut +
                                       "queues\",\"what_to_do\":\"" + checkAgain + "\"},\n"));
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_GE(took, Documented::Seconds(Documented::checkTime) - 1.0);
  EXPECT_LT(took, Documented::Seconds(Documented::checkTime));
}

// MaxJobTime 8 s and the service down: two jobs of a strict queue stop in turn, each after waiting
// as long as it may. Once the service is back, the one command the check names prints them both.
class StrictJobsCheck : public CheckTest {
 protected:
  void SetUp() override { MakeServer("debug", 1); }
};

TEST_F(StrictJobsCheck, JobsStoppedAfterWaitingPrintByTheCommandTheCheckNames) {
  WriteFile("/etc/cups/cupsd.conf", ReadFile("/etc/cups/cupsd.conf") + "MaxJobTime 8\n", 0644);
  Server().scheduler.Restart();
  ASSERT_EQ(CupsScheduler::Client({"lpadmin", "-p", "Office", "-P", PrintServer::StrictPpd()}).exitStatus, 0);
  Server().agent.Stop();
  const std::string pdf = ScratchFolder() + "/report.pdf";
  WriteFile(pdf, SamplePdf("stopped, then restarted"));
  const int first = Server().Print("Office", pdf);
  const int second = Server().Print("Office", pdf);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(first), "processing-stopped");
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(second), "processing-stopped");
  AgentStandIn service;
  service.SetAnswer(billingExistsApi, Answer::Status(404));
  service.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));

  const ProcessResult result = RunCheck();
  const ZrkTest::RunTrace trace(result);
  std::smatch command;
  ASSERT_TRUE(std::regex_search(result.output, command,
                                std::regex("restart them as root: (for job in [0-9 ]+; do lp "
                                           "-i \\$job -H restart; done)")))
      << result.output;
  EXPECT_EQ(command[1].str(),
            "for job in " + std::to_string(first) + " " + std::to_string(second) + "; do lp -i $job -H restart; done");
  EXPECT_EQ(CupsScheduler::Client({"bash", "-c", command[1].str()}).exitStatus, 0);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(first, std::chrono::seconds(30)), "completed");
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(second, std::chrono::seconds(30)), "completed");
  EXPECT_TRUE(Server().Printed(first).has_value());
  EXPECT_TRUE(Server().Printed(second).has_value());
  EXPECT_EQ(service.RequestsTo(cupsJobApi).size(), 2u);
}

}  // namespace
