// Under a real scheduler at its default LogLevel, what waits out real time: a service that takes
// the known-job question and never answers (after the real read timeout the job prints
// unreported, error_log tells why, and the queue carries the alert); a printer change made while
// the service is down, told by the notifier after its pause once the service is back. Each takes
// a quarter of a minute or more: label "slow".
#include <gmock/gmock.h>

#include <chrono>

#include "AdministratorView.h"
#include "AgentStandIn.h"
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

// The queue is added while nothing listens on the service's port; the service started afterwards
// is told by the notifier without any further change, and error_log says it was missed and then
// reached.
TEST_F(AdministratorViewTest, PrinterAddedWhileTheServiceIsDownReachesItOnceItIsBack) {
  ASSERT_NO_FATAL_FAILURE(AddPrinterWhileTheServiceIsDown());

  AgentStandIn serviceBack;
  EXPECT_TRUE(serviceBack.WaitForRequests(cupsChangeApi, 1, Documented::owedChangeRetry + 10s));
  const std::string reached = "W [Notifier] The printer changes not passed on have reached the print agent service now";
  EXPECT_TRUE(WaitForTold(reached, 5s)) << ::testing::PrintToString(Told());
  std::this_thread::sleep_for(Documented::owedChangeRetry + 2s);  // nothing more is owed

  EXPECT_EQ(serviceBack.RequestsTo(cupsChangeApi).size(), 1u);
  const std::vector<std::string> told = Told();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), reached);
  for (const std::string& line : told) {
    EXPECT_THAT(line, ::testing::AnyOf(reached, ::testing::HasSubstr("W [Notifier] The printer change printer-")));
  }
}

}  // namespace
