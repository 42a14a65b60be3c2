// A queue of the strict accounting model under a real scheduler, made as an administrator makes
// it: data that is not a PDF stops unprinted, and nothing a user passes with the job lets it print
// while the service cannot be asked; the open models still print during an outage.
#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <vector>

#include "Files.h"
#include "RowName.h"
#include "RunningProcesses.h"
#include "SamplePdf.h"
#include "SpoolFolder.h"
#include "StrictQueues.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::IsEmpty;

namespace {

// The scheduler's own line for a job whose filter failed.
const std::string stoppedByTheScheduler =
    "Job stopped due to filter errors; please consult the /var/log/cups/error_log file for details.";

const std::string pclJob =
    "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1b"
    "E raw PCL job";

std::string NotAPdf(int job) {
  return "Job " + std::to_string(job) +
         " on Strict stops unprinted: its queue accounts strictly and its data is not a PDF, which the print agent "
         "cannot account for; print the document as a PDF file, not as raw data (lp -o raw)";
}

// A job that will never print ends: the filter has it cancelled, in its owner's name, as the
// owner may; the line that says why stays its status.
TEST_F(StrictQueueServerTest, RawPclJobIsCancelledUnprintedAndTheJobSaysWhy) {
  const int job = server.Print("Strict", Document("letter.pcl", pclJob), {"-o", "raw"});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "canceled");
  EXPECT_FALSE(server.Printed(job).has_value()) << "nothing reaches the printer";
  EXPECT_THAT(server.agent.Requests(), IsEmpty());
  EXPECT_EQ(CupsScheduler::JobPrinterStateMessage(job), NotAPdf(job));
  EXPECT_THAT(Told(), LinesAre({Error(job, NotAPdf(job))}));
}

// A scheduler whose policy lets nobody cancel the job keeps it stopped: the administrator is told
// why, and how to clear it.
class StrictQueueWithoutCancelTest : public StrictQueueServerTest {
 protected:
  StrictQueueWithoutCancelTest() : StrictQueueServerTest(CancelRefused()) {}
  static CupsScheduler::Settings CancelRefused() {
    CupsScheduler::Settings settings{"warn"};
    settings.policyLimits =
        "  <Limit Cancel-Job>\n    AuthType Basic\n    Require user @SYSTEM\n    Order deny,allow\n  </Limit>\n";
    return settings;
  }
};

TEST_F(StrictQueueWithoutCancelTest, RawPclJobThatCannotBeCancelledStopsAndTheAdministratorIsToldHowToClearIt) {
  const int job = server.Print("Strict", Document("letter.pcl", pclJob), {"-o", "raw"});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "processing-stopped");
  EXPECT_THAT(server.Printed(job).value_or(""), IsEmpty()) << "nothing reaches the printer";
  EXPECT_EQ(CupsScheduler::JobPrinterStateMessage(job), NotAPdf(job));
  const std::vector<std::string> told = Told();
  ASSERT_EQ(told.size(), 3u) << ::testing::PrintToString(told);
  EXPECT_EQ(told[0], Error(job, NotAPdf(job)));
  EXPECT_THAT(told[1], FullyMatches("W \\[Job " + std::to_string(job) + "\\] Job " + std::to_string(job) +
                                    " on Strict stays stopped, and a CUPS client that forwards jobs to the queue waits "
                                    "behind it: the scheduler refused to cancel job " +
                                    std::to_string(job) + ": .+; clear it: cancel " + std::to_string(job)));
  EXPECT_EQ(told[2], Error(job, stoppedByTheScheduler));
}

// A CUPS client whose queue forwards raw jobs to the strict queue sees its job end, and its
// queue goes on with the next job. CUPS's ipp backend ends the client's job as cancelled at the
// printer, or as completed when it sees the server's job end before its monitor does.
TEST_F(StrictQueueServerTest, ForwardedRawJobEndsOnTheClientToo) {
  const ForwardingClient client("Forward", "Strict");
  const int refused = client.Print({"-o", "raw", Document("letter.pcl", pclJob)});
  const int next = client.Print({pdfFile});

  const std::string ended = client.WaitForJobToEnd(refused, 60s);
  EXPECT_THAT(ended, ::testing::AnyOf("canceled", "completed"));
  if (ended == "canceled") {
    EXPECT_EQ(client.JobPrinterStateMessage(refused), "Print job canceled at printer.");
  }
  EXPECT_EQ(client.WaitForJobToEnd(next, 60s), "completed") << "the client's queue is not held up";
  EXPECT_EQ(server.agent.RequestsTo(cupsJobApi).size(), 1u) << "only the PDF was reported";
}

// What a user may pass with a job: the already-processed tag in any form, options made up to look
// like a choice of the queue's, the raw chain, and the tag as the title. None lets a PDF print
// while the service cannot be asked: the job waits.
struct JobOptionsCase : Row {
  std::vector<std::string> lpOptions;
};

class JobOptionsTest : public StrictQueueServerTest, public ::testing::WithParamInterface<JobOptionsCase> {};

TEST_P(JobOptionsTest, NoneLetsTheJobPrintWhileTheServiceCannotBeAsked) {
  server.agent.Stop();
  const int job = server.Print("Strict", pdfFile, GetParam().lpOptions);

  EXPECT_TRUE(WaitForJobMessage(job, " waits since "));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(CupsScheduler::JobState(job), "processing");
  EXPECT_FALSE(server.Printed(job).has_value());
  ASSERT_EQ(CupsScheduler::Client({"cancel", std::to_string(job)}).exitStatus, 0);
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "canceled");
  EXPECT_FALSE(server.Printed(job).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Options, JobOptionsTest,
    ::testing::Values(JobOptionsCase{"AlreadyProcessedTag", {"-o", "zrk-already-processed=1"}},
                      JobOptionsCase{"AlreadyProcessedTagAlone", {"-o", "zrk-already-processed"}},
                      JobOptionsCase{"AlreadyProcessedTagInCapitals", {"-o", "ZRK-ALREADY-PROCESSED=true"}},
                      JobOptionsCase{"AccountingKeywordAsOption", {"-o", "zrkAccounting=open"}},
                      JobOptionsCase{"MadeUpAccountingOption", {"-o", "zrk-accounting=open"}},
                      JobOptionsCase{"MadeUpStrictOption", {"-o", "zrk-strict=false"}},
                      JobOptionsCase{"MadeUpPpdOption",
                                     {"-o", "PPD=/usr/share/ppd/zrk-print-agent/zrk-print-agent.ppd"}},
                      JobOptionsCase{"RawChain", {"-o", "raw"}},
                      JobOptionsCase{"RawDocumentFormat", {"-o", "document-format=application/vnd.cups-raw"}},
                      JobOptionsCase{"UnknownDocumentFormat", {"-o", "document-format=application/octet-stream"}},
                      JobOptionsCase{"TagAsTitle", {"-t", "zrk-already-processed"}},
                      JobOptionsCase{"EveryOneAtOnce",
                                     {"-o", "zrk-already-processed=1", "-o", "zrkAccounting=open", "-o",
                                      "zrk-accounting=open", "-o", "raw", "-t", "zrk-already-processed"}}),
    RowName());

// The queues of the two open models beside the strict one print during an outage, unreported.
TEST_F(StrictQueueServerTest, OpenQueuesStillPrintDuringAnOutage) {
  server.AddQueue("OfficeRaw", "zrk://office-raw", PrintServer::RawJobsPpd());
  server.agent.Stop();

  const int office = server.Print("Office", pdfFile);
  const int raw = server.Print("OfficeRaw", pdfFile);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(office), "completed");
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(raw), "completed");
  EXPECT_TRUE(server.Printed(office).has_value());
  EXPECT_TRUE(server.Printed(raw).has_value());
}

// CUPS cancels a job by ending its filters at once: a waiting job leaves nothing behind.
TEST_F(StrictQueueServerTest, CancellingAWaitingJobEndsTheFilterAtOnceAndLeavesNoBackup) {
  server.agent.Stop();
  const int job = server.Print("Strict", pdfFile);
  ASSERT_TRUE(WaitForJobMessage(job, " waits since "));
  ASSERT_FALSE(RunningProcesses("zrk-filter").empty());

  const auto cancelled = std::chrono::steady_clock::now();
  ASSERT_EQ(CupsScheduler::Client({"cancel", std::to_string(job)}).exitStatus, 0);
  while (!RunningProcesses("zrk-filter").empty() && std::chrono::steady_clock::now() - cancelled < 5s) {
    std::this_thread::sleep_for(20ms);
  }

  EXPECT_TRUE(RunningProcesses("zrk-filter").empty());
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 3s) << "the filter ends at once";
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "canceled");
  EXPECT_FALSE(Exists(BackupPath(std::to_string(job))));
  EXPECT_FALSE(server.Printed(job).has_value());
}

}  // namespace
