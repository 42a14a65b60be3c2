// A service that takes the known-job question and never answers, under a real scheduler at its
// default LogLevel: after the real read timeout the job prints unreported, error_log tells why,
// and the queue carries the alert. Half a minute or more: label "slow".
#include <gmock/gmock.h>

#include <chrono>

#include "AdministratorView.h"
#include "DocumentedNumbers.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

TEST_F(AdministratorViewTest, SilentServiceIsToldOnceItIsGivenUp) {
  server.agent.SetAnswer(billingExistsApi, Answer::Silence());
  const auto printed = std::chrono::steady_clock::now();
  const int job = server.Print("Office", pdfFile);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job, 90s), "completed");

  EXPECT_GE(std::chrono::steady_clock::now() - printed, Documented::serviceReadTimeout - 1s);
  const std::string told = "Job " + std::to_string(job) +
                           " on Office is printed without being reported: the print agent service at "
                           "127.0.0.1:56564 did not answer within " +
                           Documented::SecondsText(Documented::serviceReadTimeout);
  EXPECT_THAT(Told(), LinesAre({Warning(job, told)}));
  EXPECT_THAT(QueueAsLpstatShowsIt(), HasSubstr("Alerts: zrk-service-unreachable-warning"));
  EXPECT_TRUE(server.agent.RequestsTo(cupsJobApi).empty());
}

}  // namespace
