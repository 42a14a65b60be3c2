// A queue of the strict accounting model, the cases that wait out real pauses and time limits: a
// service that cannot be asked is waited for, with an attempt every few seconds, until the
// scheduler's MaxJobTime comes near; a report that gets no answer is sent again as the same run.
#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <thread>

#include "DocumentedNumbers.h"
#include "FileSnapshot.h"
#include "LogLines.h"
#include "RunTrace.h"
#include "StrictQueueRun.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const std::string alertUp = CupsStateLine("+zrk-service-unreachable-warning");
const std::string alertDown = CupsStateLine("-zrk-service-unreachable-warning");

// The service is down when the job comes, and back a few seconds later: the job waits, told once
// as it begins and once as it ends, with the queue's alert up meanwhile, and is then reported as
// usual, once.
TEST_F(StrictQueueTest, JobWaitsForAServiceThatIsDownAndIsReportedOnceItIsBack) {
  agent.reset();
  Child filter(job.Spec());
  ASSERT_TRUE(filter.WaitForErrors("waits since", 10s));
  std::this_thread::sleep_for(6s);
  EXPECT_FALSE(Exists(BackupPath(job.jobId))) << "no backup lies in the spool folder while the job waits";
  agent.emplace(std::map<std::string, Answer>{{billingExistsApi, Answer::Status(404)},
                                              {cupsJobApi, Answer::Json(R"({"Cancel":false})")}});

  const ProcessResult result = filter.Wait(30s);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_EQ(CallsTo(billingExistsApi), 1u);
  EXPECT_EQ(CallsTo(cupsJobApi), 1u);
  EXPECT_EQ(Reported("Attempt"), "1") << "nothing reached the service before";
  EXPECT_THAT(result.errors,
              ContainsRegex("WARNING: Job 42 on Office waits since [0-9-]+ [0-9:]+ [-+][0-9]+ for the print agent "
                            "service, asked again every " +
                            Documented::SecondsText(Documented::strictRetry) +
                            "; its queue accounts strictly, so the job prints only once "
                            "the service has decided: the print agent service at 127.0.0.1:56564 refused the "
                            "connection\n"));
  EXPECT_THAT(result.errors, ContainsRegex("WARNING: Job 42 on Office waits no longer: the print agent service "
                                           "answered after [0-9]+ s\n"));
  EXPECT_EQ(Count(result.errors, "WARNING: "), 2u) << "one line as the wait begins, one as it ends";
  EXPECT_EQ(Count(result.errors, alertUp), 1u);
  EXPECT_EQ(Count(result.errors, alertDown), 1u);
  EXPECT_LT(result.errors.find(alertUp), result.errors.find(alertDown));
  EXPECT_FALSE(Exists(BackupPath(job.jobId)));
}

// An exchange that ends without an answer is no decision: the job asks again, at most once every
// few seconds, and never in a busy loop.
TEST_F(StrictQueueTest, ServiceThatClosesEveryConnectionIsAskedAgainEveryFewSeconds) {
  agent->SetAnswer(billingExistsApi, Answer::CloseConnection());
  Child filter(job.Spec());
  std::this_thread::sleep_for(12s);
  filter.Signal(SIGTERM);
  const ProcessResult result = filter.Wait(5s);
  const RunTrace traced(result);

  EXPECT_EQ(result.signal, SIGTERM) << "the wait ends at once when CUPS cancels the job";
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_GE(CallsTo(billingExistsApi), 2u);
  EXPECT_LE(CallsTo(billingExistsApi), 4u) << "one attempt every " << Documented::SecondsText(Documented::strictRetry);
  EXPECT_EQ(CallsTo(cupsJobApi), 0u);
  EXPECT_EQ(Count(result.errors, "WARNING: "), 1u) << "not a line per attempt";
  EXPECT_FALSE(Exists(BackupPath(job.jobId)));
}

// A report that gets no answer is no decision either, and the service may have taken it: once the
// service answers again, the same run is reported again, with the same id and the same bytes, so
// the service that decided it answers as it did and charges nothing twice.
TEST_F(StrictQueueTest, ReportWithoutAnswerIsSentAgainAsTheSameRun) {
  agent->SetAnswer(cupsJobApi, Answer::CloseConnection());
  std::vector<FileSnapshot> backups;
  std::vector<bool> backupWhileAsked;
  agent->OnRequest([&](const ReceivedRequest& request) {
    if (request.path == cupsJobApi) backups.push_back(FileSnapshot::Of(DocumentMember(request.body, "CupsPdfPath")));
    if (request.path != billingExistsApi) return;
    backupWhileAsked.push_back(Exists(BackupPath(job.jobId)));
    // The answer to the first report is lost; the service answers the second.
    if (backupWhileAsked.size() == 2) agent->SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
  });

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  ASSERT_EQ(CallsTo(cupsJobApi), 2u);
  EXPECT_TRUE(IsRunId(Reported("RunId", 0)));
  EXPECT_EQ(Reported("RunId", 1), Reported("RunId", 0)) << "a repeat, not a new run";
  EXPECT_EQ(Reported("Attempt", 0), "1");
  EXPECT_EQ(Reported("Attempt", 1), "2");
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].content, job.data);
  EXPECT_EQ(backups[1].content, job.data);
  EXPECT_EQ(CallsTo(billingExistsApi), 2u) << "the service is asked whether it answers before each report";
  EXPECT_THAT(backupWhileAsked, ::testing::Each(false)) << "no backup stays behind while the job waits";
  EXPECT_THAT(result.errors, HasSubstr("WARNING: Job 42 on Office waits since"))
      << "a lost answer is a wait for the service like any other";
}

// MaxJobTime 8 s: the job stops 2 s before the scheduler would cancel it, unprinted, with the
// command that restarts it; the scheduler never cancels a stopped job for its time.
TEST_F(StrictQueueTest, JobStopsBeforeTheSchedulerWouldCancelItForItsTime) {
  SetMaxJobTime("8");
  agent.reset();
  const auto started = std::chrono::steady_clock::now();

  const ProcessResult result = RunFilter(20s);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_THAT(result.errors,
              ContainsRegex("ERROR: Job 42 on Office stops unprinted after waiting [0-9]+ s for the print agent "
                            "service, before the scheduler cancels it \\(MaxJobTime 8 of /etc/cups/cupsd.conf\\); "
                            "restart it once the service answers: lp -i 42 -H restart; the service could not be "
                            "asked: the print agent service at 127.0.0.1:56564 refused the connection\n"));
}

// A service that takes every connection and never answers: each attempt is cut short by what is
// left of the job's time, so the job still stops before the scheduler would cancel it.
TEST_F(StrictQueueTest, SilentServiceIsGivenUpWithinTheJobsTime) {
  SetMaxJobTime("12");
  agent->SetAnswer(billingExistsApi, Answer::Silence());
  const auto started = std::chrono::steady_clock::now();

  const ProcessResult result = RunFilter(30s);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 12s);
  EXPECT_THAT(result.errors, HasSubstr("stops unprinted after waiting"));
  EXPECT_THAT(result.output, IsEmpty());
}

// Two stretches of waiting, one while the service is down and one after it lost a report's
// answer: the job's time counts them both, and so does the line when it stops.
TEST_F(StrictQueueTest, EveryStretchOfWaitingCountsTowardsTheJobsTime) {
  SetMaxJobTime("16");  // the job stops 4 s before, 12 s after it began
  agent.reset();
  Child filter(job.Spec());
  ASSERT_TRUE(filter.WaitForErrors("waits since", 10s));
  std::this_thread::sleep_for(5s);
  agent.emplace(
      std::map<std::string, Answer>{{billingExistsApi, Answer::Status(404)}, {cupsJobApi, Answer::CloseConnection()}});

  const ProcessResult result = filter.Wait(30s);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_GE(CallsTo(cupsJobApi), 1u);
  std::smatch waited;
  const std::regex stopped("stops unprinted after waiting ([0-9]+) s");
  ASSERT_TRUE(std::regex_search(result.errors, waited, stopped));
  EXPECT_GE(std::stoi(waited[1]), 9) << "both stretches, not the last alone";
}

}  // namespace
