// Outages of the service under a real scheduler, on a queue of the strict accounting model: jobs
// wait, cheaply and in their order, and print once the service is back; an outage longer than the
// scheduler's MaxJobTime cancels no job; a scheduler that restarts meanwhile loses none. Each case
// waits out an outage of tens of seconds.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "JobDocumentMember.h"
#include "PdfContent.h"
#include "RunningProcesses.h"
#include "SamplePdf.h"
#include "StrictQueues.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

std::vector<std::string> ReportedJobIds(const AgentStandIn& service) {
  std::vector<std::string> ids;
  for (const auto& request : service.RequestsTo(cupsJobApi)) ids.push_back(DocumentMember(request.body, "JobId"));
  return ids;
}

TEST_F(StrictQueueServerTest, JobsQueuedDuringAnOutagePrintInOrderOnceTheServiceIsBack) {
  server.agent.Stop();
  const auto outage = std::chrono::steady_clock::now();
  const int first = server.Print("Strict", Document("first.pdf", SamplePdf("first of two")));
  const int second = server.Print("Strict", Document("second.pdf", SamplePdf("second of two")));
  ASSERT_TRUE(WaitForJobMessage(first, " waits since "));
  std::this_thread::sleep_until(outage + 24s);

  EXPECT_EQ(CupsScheduler::JobState(first), "processing");
  EXPECT_EQ(CupsScheduler::JobState(second), "pending") << "the second waits behind the first";
  EXPECT_FALSE(server.Printed(first).has_value());
  EXPECT_THAT(CupsScheduler::PrinterStateReasons("Strict"), HasSubstr("zrk-service-unreachable-warning"));
  const std::vector<pid_t> waiting = RunningProcesses("zrk-filter");
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_LT(CpuSeconds(waiting[0]), 1.0) << "the waiting filter sleeps between its attempts";
  std::this_thread::sleep_until(outage + 25s);
  const auto service = ServiceBack();

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(first, 30s), "completed");
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(second, 30s), "completed");
  EXPECT_THAT(ReportedJobIds(*service), ElementsAre(std::to_string(first), std::to_string(second)))
      << "each reported once, in their order";
  EXPECT_THAT(PdfText(server.Printed(first).value_or("")), HasSubstr("first of two"));
  EXPECT_THAT(PdfText(server.Printed(second).value_or("")), HasSubstr("second of two"));
  EXPECT_THAT(Told(), ElementsAre(MatchesRegex("W \\[Job [0-9]+\\] " + WaitBegins(first)),
                                  MatchesRegex("W \\[Job [0-9]+\\] " + WaitEnds(first))))
      << "one line as the wait begins, one as it ends";
  EXPECT_THAT(CupsScheduler::PrinterStateReasons("Strict"), Not(HasSubstr("zrk-service-unreachable-warning")));
}

// The restart command each stopped job names in its status, as the administrator pastes it.
void RestartAsItsStatusSays(int job) {
  const std::string pattern = "restart it once the service answers: (lp -i ([0-9]+) -H restart)";
  const std::string status = CupsScheduler::JobPrinterStateMessage(job);
  ASSERT_THAT(status, ContainsMatch(pattern));
  std::smatch found;
  std::regex_search(status, found, std::regex(pattern));
  ASSERT_EQ(found[2].str(), std::to_string(job));
  EXPECT_EQ(CupsScheduler::Client({"lp", "-i", found[2].str(), "-H", "restart"}).exitStatus, 0) << found[1].str();
}

class LongOutageTest : public StrictQueueServerTest {
 protected:
  LongOutageTest() : StrictQueueServerTest(Settings()) {}
  static CupsScheduler::Settings Settings() {
    CupsScheduler::Settings settings{"warn"};
    settings.maxJobTime = 20;
    return settings;
  }
};

// MaxJobTime 20 s and a 50 s outage: each job in turn waits until shortly before the scheduler
// would cancel it, then stops, which lets the next one run; once the service is back, every job
// restarted as its status says prints, and none was cancelled on the way.
TEST_F(LongOutageTest, OutageLongerThanMaxJobTimeCancelsNoJob) {
  server.agent.Stop();
  const auto outage = std::chrono::steady_clock::now();
  std::vector<int> jobs;
  for (const char* text : {"one", "two", "three"}) {
    jobs.push_back(server.Print("Strict", Document(std::string(text) + ".pdf", SamplePdf(text))));
  }
  std::set<std::string> statesSeen;
  while (std::chrono::steady_clock::now() < outage + 50s) {
    for (const int job : jobs) statesSeen.insert(CupsScheduler::JobState(job));
    std::this_thread::sleep_for(500ms);
  }
  EXPECT_EQ(statesSeen.count("canceled"), 0u);
  EXPECT_EQ(statesSeen.count("aborted"), 0u);
  EXPECT_EQ(statesSeen.count("completed"), 0u) << "nothing printed during the outage";
  EXPECT_EQ(statesSeen.count("processing-stopped"), 1u) << "jobs stopped before the scheduler's limit";
  const auto service = ServiceBack();

  for (const int job : jobs) {
    if (CupsScheduler::WaitForJobToSettle(job, 30s) == "processing-stopped") RestartAsItsStatusSays(job);
  }

  for (const int job : jobs) EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job, 60s), "completed") << job;
  std::vector<std::string> reported = ReportedJobIds(*service);
  std::sort(reported.begin(), reported.end());
  EXPECT_THAT(reported, ElementsAre(std::to_string(jobs[0]), std::to_string(jobs[1]), std::to_string(jobs[2])))
      << "each reported once";
  for (const int job : jobs) EXPECT_TRUE(server.Printed(job).has_value()) << job;
}

// The scheduler stops its jobs when it stops and runs them again when it starts: a waiting job
// begins its wait anew and prints once the service is back.
TEST_F(StrictQueueServerTest, SchedulerRestartWhileAJobWaitsLosesNone) {
  server.agent.Stop();
  const int job = server.Print("Strict", pdfFile);
  ASSERT_TRUE(WaitForJobMessage(job, " waits since "));

  server.scheduler.Restart();
  ASSERT_TRUE(CupsScheduler::WaitForJobState(job, "processing", 20s));
  const auto service = ServiceBack();

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job, 30s), "completed");
  EXPECT_TRUE(server.Printed(job).has_value());
  EXPECT_THAT(ReportedJobIds(*service), ElementsAre(std::to_string(job)));
}

// The answer to a document's report is lost: the same run is reported again once the service
// answers, with its id, so the service decides it once, and the document prints once.
TEST_F(StrictQueueServerTest, RunWhoseAnswerWasLostIsDecidedOnceAndPrintsOnce) {
  server.agent.SetAnswers(cupsJobApi, {Answer::CloseConnection(), Answer::Json(R"({"Cancel":false})")});
  const int job = server.Print("Strict", pdfFile);

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job, 30s), "completed");
  const std::vector<PrintServer::RunReport> reports = server.ReportsOf(job);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].runId, reports[0].runId) << "one run, reported twice";
  EXPECT_EQ(reports[0].attempt, "1");
  EXPECT_EQ(reports[1].attempt, "2");
  EXPECT_EQ(reports[1].backup.content, reports[0].backup.content);
  EXPECT_EQ(server.Printed(job), reports[1].backup.content) << "printed once, as the service was shown it";
}

}  // namespace
