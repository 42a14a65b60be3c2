// What an administrator sees of the system with CUPS's own tools, under a real scheduler at
// Debian's default LogLevel warn: every failure leaves its line in error_log at warning or error
// level, beside the job or notifier it came from ("W [...] [Job 7] ...", "E [...] [Notifier]
// ..."); where the scheduler keeps a printer's message or alert, lpstat -l -p shows it; the roads
// that go well leave nothing at that level. The silent service, given up after the real 30 s, is
// in AdministratorViewSlowTest.
#include <gmock/gmock.h>
#include <sys/mount.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include "AdministratorView.h"
#include "AgentStandIn.h"
#include "CancelSubscriptions.h"
#include "DocumentedNumbers.h"
#include "Files.h"
#include "JobDocumentMember.h"
#include "PdfContent.h"
#include "Process.h"
#include "SamplePdf.h"
#include "SchedulerSubscriptions.h"
#include "SpoolFolder.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Once the service has the job's report (the queue's reports-th) and the filter has gone on
// to its wait, the queue and the job both say the message.
void ExpectQueueAndJobToSayOnceReported(PrintServer& server, int job, std::size_t reports, const std::string& message) {
  ASSERT_TRUE(server.agent.WaitForRequests(cupsJobApi, reports, 20s));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(CupsScheduler::PrinterStateMessage("Office"), message);
  EXPECT_EQ(CupsScheduler::JobPrinterStateMessage(job), message);
}

TEST_F(AdministratorViewTest, JobThatCannotReachTheServiceIsToldAndTheQueueAlertedUntilOneDoes) {
  server.agent.Stop();
  const int job = server.Print("Office", pdfFile);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");

  const std::string told = "Job " + std::to_string(job) +
                           " on Office is printed without being reported: the print agent service at "
                           "127.0.0.1:56564 refused the connection";
  EXPECT_THAT(Told(), LinesAre({Warning(job, told)}));
  EXPECT_EQ(CupsScheduler::JobPrinterStateMessage(job), told);
  EXPECT_THAT(CupsScheduler::PrinterStateReasons("Office"), HasSubstr("zrk-service-unreachable-warning"));
  EXPECT_THAT(QueueAsLpstatShowsIt(), HasSubstr("Alerts: zrk-service-unreachable-warning"));

  AgentStandIn serviceAgain;
  serviceAgain.SetAnswer(billingExistsApi, Answer::Status(404));
  serviceAgain.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
  const int next = server.Print("Office", pdfFile);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(next), "completed");

  EXPECT_EQ(serviceAgain.RequestsTo(cupsJobApi).size(), 1u);
  EXPECT_THAT(Told(), LinesAre({Warning(job, told)})) << "nothing more at warning level";
  EXPECT_THAT(CupsScheduler::PrinterStateReasons("Office"), Not(HasSubstr("zrk-service-unreachable-warning")));
  EXPECT_THAT(QueueAsLpstatShowsIt(), HasSubstr("Alerts: none"));
}

// The scheduler keeps an error as the printer's message after the job: lpstat shows it until
// the queue's next job.
TEST_F(AdministratorViewTest, HeldBackJobThatNobodyCancelsIsToldAsTheFailedFilter) {
  server.agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":true})"));
  const int job = server.Print("Office", pdfFile);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job, 40s), "processing-stopped");

  const std::string told = "Job " + std::to_string(job) +
                           " on Office stops: it was held back and nobody cancelled it within " +
                           Documented::SecondsText(Documented::holdBackWait) + "; its backup stays at " +
                           BackupPath(std::to_string(job)) + " until CUPS starts again";
  const auto lines = Told();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), Error(job, told));
  for (const std::string& line : lines) {
    EXPECT_THAT(line, HasSubstr("[Job " + std::to_string(job) + "] ")) << "only this job's lines";
  }
  EXPECT_EQ(CupsScheduler::JobPrinterStateMessage(job), told);
  EXPECT_EQ(CupsScheduler::PrinterStateMessage("Office"), told);
  EXPECT_THAT(QueueAsLpstatShowsIt(), HasSubstr("\n\t" + told + "\n"));
}

TEST_F(AdministratorViewTest, FullSpoolFolderIsToldAsAJobReportedWithoutABackup) {
  ASSERT_EQ(mount("zrk-full", "/var/spool/cups/tmp", "tmpfs", 0, "size=16k,mode=1777"), 0);
  const int job = server.Print("Office", Document("long.pdf", SamplePdf("a long report", 200)));
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  umount("/var/spool/cups/tmp");

  EXPECT_THAT(
      Told(),
      LinesAre({Warning(job, "Job " + std::to_string(job) + " on Office is reported without a backup: " +
                                 BackupPath(std::to_string(job)) + " cannot be written: No space left on device")}));
  ASSERT_EQ(server.agent.RequestsTo(cupsJobApi).size(), 1u);
  EXPECT_EQ(DocumentMember(server.agent.RequestTo(cupsJobApi, 0).body, "CupsPdfPath"), "");
  EXPECT_EQ(PdfPageCount(server.Printed(job).value_or("")), 200) << "the job printed all the same";
}

TEST_F(AdministratorViewTest, PrinterChangeThatCannotReachTheServiceIsToldWithItsEvent) {
  ASSERT_NO_FATAL_FAILURE(AddPrinterWhileTheServiceIsDown());

  for (const std::string& line : Told()) {
    EXPECT_THAT(line, HasSubstr("W [Notifier] The printer change printer-")) << "only changes not passed on";
  }
}

// The subscription ends (the package's removal ends it with its helper) while a printer change is
// still owed: the notifier's last line in error_log says so, with the cause of its last attempt.
TEST_F(AdministratorViewTest, PrinterChangeStillOwedWhenTheSubscriptionEndsIsTheNotifiersLastLine) {
  ASSERT_NO_FATAL_FAILURE(AddPrinterWhileTheServiceIsDown());

  ASSERT_EQ(ZrkTest::Run(CupsScheduler::AsSchedulerUser(CancelSubscriptionsSpec()), 60s).exitStatus, 0);

  const std::string last = "W [Notifier] zrk-notifier ends with printer changes not passed on: " + ServiceAway() +
                           "; once the service runs, make a printer change to pass them on";
  EXPECT_TRUE(WaitForTold(last)) << ::testing::PrintToString(Told());
  EXPECT_EQ(Told().back(), last);
}

// While the service decides, and while a held-back job waits for its end, the queue and the job
// say so; once the job goes on, nothing of it stays.
TEST_F(AdministratorViewTest, WaitsShowAsTheQueueAndJobMessage) {
  Answer late = Answer::Json(R"({"Cancel":false})");
  late.delay = 3s;
  server.agent.SetAnswer(cupsJobApi, late);
  const int goesOn = server.Print("Office", pdfFile);
  const std::string waiting = "Job " + std::to_string(goesOn) + " on Office is waiting for the print agent to decide";
  ASSERT_NO_FATAL_FAILURE(ExpectQueueAndJobToSayOnceReported(server, goesOn, 1, waiting));
  EXPECT_THAT(QueueAsLpstatShowsIt(), HasSubstr("\n\t" + waiting + "\n"));
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(goesOn), "completed");
  EXPECT_EQ(CupsScheduler::PrinterStateMessage("Office"), "");

  server.agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":true})"));
  const int heldBack = server.Print("Office", pdfFile);
  const std::string held = "Job " + std::to_string(heldBack) + " on Office is held back by the print agent";
  ASSERT_NO_FATAL_FAILURE(ExpectQueueAndJobToSayOnceReported(server, heldBack, 2, held));
  ASSERT_EQ(CupsScheduler::Client({"cancel", std::to_string(heldBack)}).exitStatus, 0);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(heldBack), "canceled");
  EXPECT_THAT(Told(), IsEmpty()) << "a wait is no failure";
}

// Everything goes well: a job that goes on, one the service holds back and cancels, printer
// changes that reach the service. Nothing at warning level, no message, no alert.
TEST_F(AdministratorViewTest, RoadsThatGoWellLeaveNothingAtWarningLevel) {
  ASSERT_GT(CreateServerSubscription("zrk-notifier://"), 0);
  const int goesOn = server.Print("Office", pdfFile);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(goesOn), "completed");
  server.agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":true})"));
  const int heldBack = server.Print("Office", pdfFile);
  ASSERT_TRUE(server.agent.WaitForRequests(cupsJobApi, 2, 20s));
  std::this_thread::sleep_for(500ms);  // the filter is in its wait now
  ASSERT_EQ(CupsScheduler::Client({"cancel", std::to_string(heldBack)}).exitStatus, 0);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(heldBack), "canceled");
  ASSERT_EQ(
      CupsScheduler::Client({"lpadmin", "-p", "Added", "-E", "-v", "zrk://added", "-P", PrintServer::ShippedPpd()})
          .exitStatus,
      0);
  ASSERT_TRUE(server.agent.WaitForRequests(cupsChangeApi, 1, 20s));
  std::this_thread::sleep_for(1s);  // the notifier has had its say

  EXPECT_THAT(Told(), IsEmpty());
  EXPECT_EQ(CupsScheduler::JobPrinterStateMessage(goesOn), "");
  EXPECT_EQ(CupsScheduler::PrinterStateMessage("Office"), "");
  EXPECT_EQ(CupsScheduler::PrinterStateReasons("Office"), "none");
}

}  // namespace
