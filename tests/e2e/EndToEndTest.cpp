// Jobs and printer changes under a real CUPS scheduler: the filter as the scheduler runs it, in
// the queue's filter chain, as user lp (as the user who runs the tests, when that is not root),
// with the job as a spool file; the notifier started by the scheduler for the subscription the
// library creates.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "Files.h"
#include "PrintServer.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

const char* const billingExists = "/api/v1/BillingExists";
const char* const cupsJob = "/api/v1/CupsJob";
const char* const cupsChange = "/api/v1/CupsChange";

class EndToEndTest : public ::testing::Test {
 protected:
  EndToEndTest() {
    server.agent.SetAnswer(billingExists, Answer::Status(404));
    server.agent.SetAnswer(cupsJob, Answer::Json(R"({"Cancel":false})"));
    // What the backup held while the service was deciding, by job id.
    server.agent.OnRequest([this](const ReceivedRequest& request) {
      if (request.path != cupsJob) return;
      const std::string path = DocumentMember(request.body, "CupsPdfPath");
      std::lock_guard<std::mutex> lock(mutex);
      backups[DocumentMember(request.body, "JobId")] = Exists(path) ? ReadFile(path) : "(missing)";
    });
    pdf = SamplePdf("zrk end to end");
    pdfFile = ScratchFolder() + "/report.pdf";
    WriteFile(pdfFile, pdf);
    server.AddQueue("Office", "zrk://office");
  }

  std::string BackupSeen(int jobId) {
    std::lock_guard<std::mutex> lock(mutex);
    return backups[std::to_string(jobId)];
  }

  PrintServer server;
  std::string pdf;
  std::string pdfFile;
  std::mutex mutex;
  std::map<std::string, std::string> backups;
};

TEST_F(EndToEndTest, PdfJobThatGoesOnReachesThePrinterByteForByte) {
  const int job = server.Print("Office", pdfFile, {"-t", "Quarterly report", "-n", "2", "-o", "media=A4"});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  EXPECT_EQ(server.Printed(job), pdf);
  const auto billing = server.agent.RequestsTo(billingExists);
  ASSERT_EQ(billing.size(), 1u);
  EXPECT_EQ(billing[0].target, "/api/v1/BillingExists?jobId=" + std::to_string(job));
  const auto reports = server.agent.RequestsTo(cupsJob);
  ASSERT_EQ(reports.size(), 1u);
  const std::string& document = reports[0].body;
  EXPECT_EQ(DocumentMember(document, "JobId"), std::to_string(job));
  EXPECT_EQ(DocumentMember(document, "UserName"), CupsScheduler::UserName()) << "the user who submitted the job";
  EXPECT_EQ(DocumentMember(document, "JobTitle"), "Quarterly report");
  EXPECT_EQ(DocumentMember(document, "PrinterName"), "Office");
  EXPECT_EQ(DocumentMember(document, "Copies"), "2");
  EXPECT_THAT(DocumentMember(document, "AdditionalOptions"), HasSubstr("media=A4"));
  EXPECT_EQ(DocumentMember(document, "CupsPdfPath"), BackupPath(std::to_string(job)));
  EXPECT_EQ(BackupSeen(job), pdf) << "the backup holds the job while the service decides";
  EXPECT_FALSE(Exists(DocumentMember(document, "CupsPdfPath"))) << "and is gone afterwards";
}

TEST_F(EndToEndTest, HeldBackJobCancelledDuringTheWaitEndsAtOnce) {
  server.agent.SetAnswer(cupsJob, Answer::Json(R"({"Cancel":true})"));
  const int job = server.Print("Office", pdfFile);
  ASSERT_TRUE(server.agent.WaitForRequests(cupsJob, 1, 20s));
  std::this_thread::sleep_for(500ms);  // the filter is in its wait now
  ASSERT_FALSE(RunningFilters().empty());

  const auto cancelled = std::chrono::steady_clock::now();
  ASSERT_EQ(CupsScheduler::Client({"cancel", std::to_string(job)}).exitStatus, 0);
  while (!RunningFilters().empty() && std::chrono::steady_clock::now() - cancelled < 5s) {
    std::this_thread::sleep_for(20ms);
  }

  EXPECT_TRUE(RunningFilters().empty());
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 3s) << "the filter ends at once";
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "canceled");
  EXPECT_THAT(server.Printed(job).value_or(""), ::testing::IsEmpty());
  EXPECT_EQ(ReadFile(BackupPath(std::to_string(job))), pdf) << "the backup stays";
}

TEST_F(EndToEndTest, HeldBackJobNotCancelledStopsAsAFailedFilter) {
  server.agent.SetAnswer(cupsJob, Answer::Status(403));
  const int job = server.Print("Office", pdfFile);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job, 40s), "processing-stopped");
  EXPECT_THAT(server.Printed(job).value_or(""), ::testing::IsEmpty());
  EXPECT_EQ(ReadFile(BackupPath(std::to_string(job))), pdf);
}

TEST_F(EndToEndTest, JobsThatAreNotTheAgentsReachThePrinterUnchanged) {
  server.AddQueue("Elsewhere", "zrk:/office-without-the-agent");
  const std::string text = "plain text, not a PDF\n";
  const std::string textFile = ScratchFolder() + "/notes.txt";
  WriteFile(textFile, text);

  const int notPdf = server.Print("Office", textFile, {"-o", "document-format=application/pdf"});
  const int foreignQueue = server.Print("Elsewhere", pdfFile);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(notPdf), "completed");
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(foreignQueue), "completed");
  EXPECT_EQ(server.Printed(notPdf), text);
  EXPECT_EQ(server.Printed(foreignQueue), pdf);
  EXPECT_TRUE(server.agent.Requests().empty());
}

TEST_F(EndToEndTest, JobPassesWhileTheServiceIsDown) {
  server.agent.Stop();
  const int job = server.Print("Office", pdfFile);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  EXPECT_EQ(server.Printed(job), pdf);
}

TEST_F(EndToEndTest, TwentyJobsAtOnceOnTwoQueuesAreEachReportedOnceAndPrintedIntact) {
  server.AddQueue("Lab", "zrk://lab");
  std::vector<int> jobs;
  std::map<int, std::string> sent;
  for (int i = 0; i < 20; ++i) {
    const std::string document = SamplePdf("job number " + std::to_string(i));
    const std::string file = ScratchFolder() + "/job" + std::to_string(i) + ".pdf";
    WriteFile(file, document);
    const int job = server.Print(i % 2 == 0 ? "Office" : "Lab", file);
    jobs.push_back(job);
    sent[job] = document;
  }

  for (const int job : jobs) {
    EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job, 60s), "completed") << "job " << job;
    EXPECT_EQ(server.Printed(job), sent[job]) << "job " << job;
  }
  std::map<std::string, int> reported;
  for (const auto& request : server.agent.RequestsTo(cupsJob)) ++reported[DocumentMember(request.body, "JobId")];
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

  const auto changes = [this] { return server.agent.RequestsTo(cupsChange).size(); };
  const auto expectOneMoreChange = [&](std::vector<std::string> command) {
    const std::size_t before = changes();
    ASSERT_EQ(CupsScheduler::Client(command).exitStatus, 0);
    EXPECT_TRUE(server.agent.WaitForRequests(cupsChange, before + 1, 20s)) << command[1] << " " << command[2];
  };
  expectOneMoreChange({"lpadmin", "-p", "Added", "-E", "-v", "zrk://added", "-P", PrintServer::ShippedPpd()});
  expectOneMoreChange({"lpadmin", "-p", "Added", "-D", "A changed description"});
  expectOneMoreChange({"lpadmin", "-x", "Added"});
  const ReceivedRequest change = server.agent.RequestsTo(cupsChange).front();
  EXPECT_EQ(change.method, "POST");
  EXPECT_EQ(change.body, "");
}

}  // namespace
