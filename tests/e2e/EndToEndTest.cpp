// Jobs and printer changes under a real CUPS scheduler: the filter as the scheduler runs it, in
// the queue's filter chain, as user lp (as the user who runs the tests, when that is not root),
// with the job as a spool file; the notifier started by the scheduler for the subscription the
// library creates.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "Files.h"
#include "JobDocumentMember.h"
#include "PdfContent.h"
#include "PrintServer.h"
#include "PrintServerTest.h"
#include "RunningProcesses.h"
#include "SamplePdf.h"
#include "SpoolFolder.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

class EndToEndTest : public PrintServerTest {
 protected:
  EndToEndTest() : pdf(SamplePdf("zrk end to end")), pdfFile(Document("report.pdf", pdf)) {}

  // What reached the printer is a PDF with the sample's one page.
  static void ExpectTheSamplePrinted(const std::optional<std::string>& printed, const std::string& text) {
    ASSERT_TRUE(printed.has_value());
    EXPECT_EQ(PdfPageCount(*printed), 1);
    EXPECT_THAT(PdfText(*printed), HasSubstr(text));
  }

  const std::string pdf;
  const std::string pdfFile;
};

// The job reaches the printer as the converters made it, and the backup the service read while
// deciding holds exactly those bytes.
TEST_F(EndToEndTest, PdfJobThatGoesOnReachesThePrinterAsTheServiceSawIt) {
  const int job = server.Print("Office", pdfFile, {"-t", "Quarterly report", "-n", "2", "-o", "media=A4"});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  ExpectTheSamplePrinted(server.Printed(job), "zrk end to end");
  const auto billing = server.agent.RequestsTo(billingExistsApi);
  ASSERT_EQ(billing.size(), 1u);
  EXPECT_EQ(billing[0].target, std::string(billingExistsApi) + "?jobId=" + std::to_string(job));
  const auto reports = server.agent.RequestsTo(cupsJobApi);
  ASSERT_EQ(reports.size(), 1u);
  const std::string& document = reports[0].body;
  EXPECT_EQ(DocumentMember(document, "JobId"), std::to_string(job));
  EXPECT_EQ(DocumentMember(document, "UserName"), CupsScheduler::UserName()) << "the user who submitted the job";
  EXPECT_EQ(DocumentMember(document, "JobTitle"), "Quarterly report");
  EXPECT_EQ(DocumentMember(document, "PrinterName"), "Office");
  EXPECT_EQ(DocumentMember(document, "Copies"), "2");
  EXPECT_THAT(DocumentMember(document, "AdditionalOptions"), HasSubstr("media=A4"));
  EXPECT_EQ(DocumentMember(document, "CupsPdfPath"), BackupPath(std::to_string(job)));
  const auto backup = server.BackupDuringReport(job);
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(backup->content, server.Printed(job)) << "the backup holds the job while the service decides";
  EXPECT_FALSE(Exists(DocumentMember(document, "CupsPdfPath"))) << "and is gone afterwards";
}

TEST_F(EndToEndTest, HeldBackJobCancelledDuringTheWaitEndsAtOnce) {
  server.agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":true})"));
  const int job = server.Print("Office", pdfFile);
  ASSERT_TRUE(server.agent.WaitForRequests(cupsJobApi, 1, 20s));
  std::this_thread::sleep_for(500ms);  // the filter is in its wait now
  ASSERT_FALSE(RunningProcesses("zrk-filter").empty());

  const auto cancelled = std::chrono::steady_clock::now();
  ASSERT_EQ(CupsScheduler::Client({"cancel", std::to_string(job)}).exitStatus, 0);
  while (!RunningProcesses("zrk-filter").empty() && std::chrono::steady_clock::now() - cancelled < 5s) {
    std::this_thread::sleep_for(20ms);
  }

  EXPECT_TRUE(RunningProcesses("zrk-filter").empty());
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 3s) << "the filter ends at once";
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "canceled");
  EXPECT_THAT(server.Printed(job).value_or(""), ::testing::IsEmpty());
  ExpectTheSamplePrinted(ReadFile(BackupPath(std::to_string(job))), "zrk end to end");
  EXPECT_EQ(ReadFile(BackupPath(std::to_string(job))), server.BackupDuringReport(job)->content) << "the backup stays";
}

TEST_F(EndToEndTest, HeldBackJobNotCancelledStopsAsAFailedFilter) {
  server.agent.SetAnswer(cupsJobApi, Answer::Status(403));
  const int job = server.Print("Office", pdfFile);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job, 40s), "processing-stopped");
  EXPECT_THAT(server.Printed(job).value_or(""), ::testing::IsEmpty());
  ExpectTheSamplePrinted(ReadFile(BackupPath(std::to_string(job))), "zrk end to end");
}

// The scheduler empties its temporary folder whenever it starts: a held-back job's backup is the
// service's to copy before then, even once the job is cancelled.
TEST_F(EndToEndTest, HeldBackJobsBackupLastsOnlyUntilTheSchedulerStartsAgain) {
  server.agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":true})"));
  const int job = server.Print("Office", pdfFile);
  ASSERT_TRUE(server.agent.WaitForRequests(cupsJobApi, 1, 20s));
  ASSERT_EQ(CupsScheduler::Client({"cancel", std::to_string(job)}).exitStatus, 0);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "canceled");
  ASSERT_TRUE(Exists(BackupPath(std::to_string(job))));

  server.scheduler.Restart();

  EXPECT_FALSE(Exists(BackupPath(std::to_string(job))));
}

// A held-back job that nobody cancelled is still processing when the scheduler stops: the next
// scheduler runs it again from the start, and the filter reports it a second time.
TEST_F(EndToEndTest, HeldBackJobLeftWaitingIsReportedAgainAfterTheSchedulerStartsAgain) {
  server.agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":true})"));
  const int job = server.Print("Office", pdfFile);
  ASSERT_TRUE(server.agent.WaitForRequests(cupsJobApi, 1, 20s));

  server.scheduler.Restart();

  EXPECT_TRUE(server.agent.WaitForRequests(cupsJobApi, 2, 20s));
  EXPECT_EQ(ReportsOf(job).size(), 2u);
  EXPECT_EQ(server.agent.RequestsTo(billingExistsApi).size(), 2u) << "the service is asked first, as for any job";
}

// Data that is not a PDF when it reaches the filter (declared as already prepared for the
// printer, so no converter runs), and a queue whose device is not the agent's.
TEST_F(EndToEndTest, JobsThatAreNotTheAgentsReachThePrinterUnchanged) {
  server.AddQueue("Elsewhere", "zrk:/office-without-the-agent");
  const std::string text = "plain text, not a PDF\n";
  const std::string textFile = Document("notes.txt", text);

  const int notPdf = server.Print("Office", textFile, {"-o", "document-format=application/vnd.cups-pdf"});
  const int foreignQueue = server.Print("Elsewhere", pdfFile);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(notPdf), "completed");
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(foreignQueue), "completed");
  EXPECT_EQ(server.Printed(notPdf), text);
  ExpectTheSamplePrinted(server.Printed(foreignQueue), "zrk end to end");
  EXPECT_TRUE(server.agent.Requests().empty());
}

TEST_F(EndToEndTest, JobPassesWhileTheServiceIsDown) {
  server.agent.Stop();
  const int job = server.Print("Office", pdfFile);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  ExpectTheSamplePrinted(server.Printed(job), "zrk end to end");
}

TEST_F(EndToEndTest, TwentyJobsAtOnceOnTwoQueuesAreEachReportedOnceAndPrintedIntact) {
  server.AddQueue("Lab", "zrk://lab");
  std::vector<int> jobs;
  std::map<int, std::string> sent;
  for (int i = 0; i < 20; ++i) {
    const std::string text = "job number " + std::to_string(i);
    const int job =
        server.Print(i % 2 == 0 ? "Office" : "Lab", Document("job" + std::to_string(i) + ".pdf", SamplePdf(text)));
    jobs.push_back(job);
    sent[job] = text;
  }

  for (const int job : jobs) {
    EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job, 60s), "completed") << "job " << job;
    ExpectTheSamplePrinted(server.Printed(job), sent[job]);
    const auto backup = server.BackupDuringReport(job);
    ASSERT_TRUE(backup.has_value()) << "job " << job;
    EXPECT_EQ(backup->content, server.Printed(job)) << "job " << job;
  }
  std::map<std::string, int> reported;
  for (const auto& request : server.agent.RequestsTo(cupsJobApi)) ++reported[DocumentMember(request.body, "JobId")];
  EXPECT_EQ(reported.size(), jobs.size());
  for (const int job : jobs) EXPECT_EQ(reported[std::to_string(job)], 1) << "job " << job;
  for (const int job : jobs) {
    EXPECT_FALSE(Exists(BackupPath(std::to_string(job))));
  }
}

// The subscription the library creates makes the scheduler start the notifier, which reports
// each printer change.
TEST_F(EndToEndTest, PrinterChangesReachTheServiceThroughTheNotifier) {
  const std::string bin = ScratchFolder() + "/bin";
  ASSERT_EQ(system(("mkdir -p " + bin).c_str()), 0);
  WriteFile(bin + "/systemctl", "#!/bin/sh\nexit 0\n", 0755);
  setenv("PATH", (bin + ":/usr/sbin:/usr/bin:/sbin:/bin").c_str(), 1);
  void* library = dlopen(ZRK_IPP_TOOLS_PATH, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto registerNotifier = reinterpret_cast<int (*)()>(dlsym(library, "RegisterZrkNotifier"));
  ASSERT_NE(registerNotifier, nullptr);
  ASSERT_EQ(registerNotifier(), 0);
  dlclose(library);

  const auto changes = [this] { return server.agent.RequestsTo(cupsChangeApi).size(); };
  const auto expectOneMoreChange = [&](std::vector<std::string> command) {
    const std::size_t before = changes();
    ASSERT_EQ(CupsScheduler::Client(command).exitStatus, 0);
    EXPECT_TRUE(server.agent.WaitForRequests(cupsChangeApi, before + 1, 20s)) << command[1] << " " << command[2];
  };
  expectOneMoreChange({"lpadmin", "-p", "Added", "-E", "-v", "zrk://added", "-P", PrintServer::ShippedPpd()});
  expectOneMoreChange({"lpadmin", "-p", "Added", "-D", "A changed description"});
  expectOneMoreChange({"lpadmin", "-x", "Added"});
  const ReceivedRequest change = server.agent.RequestsTo(cupsChangeApi).front();
  EXPECT_EQ(change.method, "POST");
  EXPECT_EQ(change.body, "");
}

}  // namespace
