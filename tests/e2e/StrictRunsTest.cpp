// A queue of the strict accounting model under a real scheduler, through every run the scheduler
// prints of a job: each document, each banner, each restart is a run of the filter of its own, and
// what reaches the printer is, piece by piece, the backups the service was shown and let go on,
// each piece its own report, and nothing more.
#include <gmock/gmock.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Files.h"
#include "PollUntil.h"
#include "SamplePdf.h"
#include "StrictQueues.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The print server with its strict queue, whose finished jobs keep their files, so that they can
// be printed again.
class StrictRunsTest : public StrictQueueServerTest {
 protected:
  StrictRunsTest() : StrictQueueServerTest(KeepingJobFiles()) {}

  static CupsScheduler::Settings KeepingJobFiles() {
    CupsScheduler::Settings settings{"warn"};
    settings.preservesJobFiles = true;
    return settings;
  }

  // The reports of the job's runs from the index-th on, each checked for what it says of its run:
  // an id of its own, attempts counted from 1; returns the backup of each run, once, in order.
  std::string BackupsOfTheRuns(int job, std::size_t from = 0) const {
    const std::vector<PrintServer::RunReport> reports = server.ReportsOf(job);
    std::string backups;
    std::set<std::string> runs;
    for (std::size_t at = from; at < reports.size(); ++at) {
      const PrintServer::RunReport& report = reports[at];
      EXPECT_TRUE(std::regex_match(report.runId, std::regex("[0-9a-f]{32}"))) << report.runId;
      EXPECT_TRUE(runs.insert(report.runId).second) << "run " << report.runId << " reported twice";
      EXPECT_EQ(report.attempt, "1");
      backups += report.backup.content.value_or("(no backup)");
    }
    return backups;
  }
  std::vector<std::string> FileTypesOf(int job) const {
    std::vector<std::string> types;
    for (const auto& report : server.ReportsOf(job)) types.push_back(report.fileType);
    return types;
  }
  std::size_t RunsOf(int job) const { return server.ReportsOf(job).size(); }
  static bool WaitUntil(const std::function<bool()>& done) { return PollUntil(done, 20s); }
};

TEST_F(StrictRunsTest, EachDocumentOfAJobIsARunOfItsOwn) {
  const ProcessResult lp = CupsScheduler::Client({"lp", "-d", "Strict", Document("a.pdf", SamplePdf("first document")),
                                                  Document("b.pdf", SamplePdf("second document")),
                                                  Document("notes.txt", "notes in plain text\n")});
  const int job = CupsScheduler::JobIdFromLpOutput(lp.output);
  ASSERT_GT(job, 0) << lp.errors;

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  EXPECT_THAT(FileTypesOf(job), ElementsAre("document", "document", "document"));
  EXPECT_EQ(server.Printed(job).value_or(""), BackupsOfTheRuns(job));
}

TEST_F(StrictRunsTest, DocumentsSentOneByOneAreEachARun) {
  const int job = server.SendDocuments(
      "Strict", {Document("a.pdf", SamplePdf("sent first")), Document("b.pdf", SamplePdf("sent second"))});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  EXPECT_THAT(FileTypesOf(job), ElementsAre("document", "document"));
  EXPECT_EQ(server.Printed(job).value_or(""), BackupsOfTheRuns(job));
}

TEST_F(StrictRunsTest, BannersAtBothEndsAreRunsOfTheirOwn) {
  const int job = server.Print("Strict", pdfFile, {"-o", "job-sheets=standard,standard"});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  EXPECT_THAT(FileTypesOf(job), ElementsAre("job-sheet", "document", "job-sheet"));
  EXPECT_EQ(server.Printed(job).value_or(""), BackupsOfTheRuns(job));
}

// The owner prints a finished job again: the service decides the new run, which has an id of its
// own; that the service decided the first changes nothing.
TEST_F(StrictRunsTest, RestartedJobIsDecidedAgain) {
  const int job = server.Print("Strict", pdfFile);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  server.agent.SetAnswer(billingExistsApi, Answer::Status(200));

  ASSERT_EQ(CupsScheduler::Client({"lp", "-i", std::to_string(job), "-H", "restart"}).exitStatus, 0);
  ASSERT_TRUE(WaitUntil([&] { return RunsOf(job) == 2; }));

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  EXPECT_EQ(server.Printed(job).value_or(""), BackupsOfTheRuns(job, 1));
  EXPECT_NE(server.ReportsOf(job)[1].runId, server.ReportsOf(job)[0].runId);
}

// The owner restarts a finished job held, raises its copies and releases it: the run that prints
// the copies is decided with them.
TEST_F(StrictRunsTest, RestartedJobWithMoreCopiesIsDecidedWithThem) {
  const std::string id = std::to_string(server.Print("Strict", pdfFile));
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(std::stoi(id)), "completed");

  ASSERT_EQ(CupsScheduler::Client({ZRK_RESTART_HELD_PATH, id}).exitStatus, 0);
  ASSERT_TRUE(CupsScheduler::WaitForJobState(std::stoi(id), "pending-held"));
  ASSERT_EQ(CupsScheduler::Client({"lp", "-i", id, "-n", "50"}).exitStatus, 0);
  ASSERT_EQ(CupsScheduler::Client({"lp", "-i", id, "-H", "resume"}).exitStatus, 0);
  ASSERT_TRUE(WaitUntil([&] { return RunsOf(std::stoi(id)) == 2; }));

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(std::stoi(id)), "completed");
  const std::vector<std::string> reports = ReportsOf(std::stoi(id));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(DocumentMember(reports[0], "Copies"), "1");
  EXPECT_EQ(DocumentMember(reports[1], "Copies"), "50") << "the service decides the copies that print";
  EXPECT_EQ(server.Printed(std::stoi(id)).value_or(""), BackupsOfTheRuns(std::stoi(id), 1));
}

// Printer-ready PostScript whose second line is a PDF marker is no PDF for the scheduler, nor for
// a strict queue: it is cancelled unprinted, unreported.
TEST_F(StrictRunsTest, PostScriptWithAMarkerOnItsSecondLinePrintsNothing) {
  const int job = server.Print("Strict", Document("looks.ps", "%!PS-Adobe-3.0\n%PDF-1.4\nshowpage\n"), {"-o", "raw"});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "canceled");
  EXPECT_THAT(server.ReportsOf(job), IsEmpty());
  EXPECT_FALSE(server.Printed(job).has_value()) << "nothing reaches the printer";
}

// A job whose second document will never print is cancelled only once the printer has taken the
// first, which the service let go on: all of it prints.
TEST_F(StrictRunsTest, DocumentBeforeARefusedOnePrintsWhole) {
  server.AddSlowKeepingBackend("slowzrk");
  server.AddQueue("StrictSlow", "slowzrk://strict", PrintServer::StrictPpd());
  const int job =
      server.SendDocuments("StrictSlow", {Document("long.pdf", SamplePdf("a long first document", 2000)), "--raw",
                                          Document("letter.pcl", "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n")});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job, 60s), "canceled");
  const std::vector<PrintServer::RunReport> reports = server.ReportsOf(job);
  ASSERT_EQ(reports.size(), 1u) << "the raw document is not reported";
  ASSERT_TRUE(reports[0].backup.content.has_value());
  EXPECT_GT(reports[0].backup.content->size(), 200000u) << "more than the pipes hold at once";
  const std::string printed = server.Printed(job).value_or("");
  EXPECT_EQ(printed.size(), reports[0].backup.content->size());
  EXPECT_TRUE(printed == *reports[0].backup.content) << "the first document printed as the service was shown it";
}

// A queue of the strict model that sends its jobs elsewhere than to zrk:// prints nothing, and
// tells the command that mends it.
TEST_F(StrictRunsTest, StrictQueueWithoutTheAgentsUriPrintsNothing) {
  server.AddKeepingBackend("socket");
  server.AddQueue("StrictSocket", "socket://127.0.0.1:9100", PrintServer::StrictPpd());
  const int job = server.Print("StrictSocket", pdfFile);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "canceled");
  EXPECT_THAT(server.agent.Requests(), IsEmpty());
  EXPECT_FALSE(server.Printed(job).has_value()) << "nothing reaches the printer";
  EXPECT_EQ(CupsScheduler::JobPrinterStateMessage(job),
            "Job " + std::to_string(job) +
                " on StrictSocket stops unprinted: its queue accounts strictly, but its device URI does not send "
                "jobs to the print agent (it holds no zrk://); make the queue send them there, for example: lpadmin "
                "-p StrictSocket -v zrk://strictsocket");
}

}  // namespace
