// The filter on a queue made from the strict accounting model, run as the scheduler runs it (the
// queue's PPD named in PPD), against the stand-in service: nothing passes that the service has not
// decided or does not already know, whatever the job's options say; a service that cannot be asked
// is waited for, with an attempt every few seconds, until the scheduler's MaxJobTime comes near.
#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <thread>

#include "AgentStandIn.h"
#include "DocumentedNumbers.h"
#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "ProductConstants.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SamplePdf.h"
#include "SpoolFolder.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

const std::string strictPpd = ZRK_STRICT_PPD_PATH;
const std::string alertUp = CupsStateLine("+zrk-service-unreachable-warning");
const std::string alertDown = CupsStateLine("-zrk-service-unreachable-warning");

// The private namespace's own /etc/cups, where the filter reads the scheduler's MaxJobTime.
void SetMaxJobTime(const std::string& value) {
  WriteFile("/etc/cups/cupsd.conf", "LogLevel warn\nMaxJobTime " + value + "\n", 0644);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class StrictQueueTest : public ::testing::Test {
 protected:
  StrictQueueTest() {
    job.data = SamplePdf("strict");
    job.extraEnvironment = {"PPD=" + strictPpd};
    agent.emplace();
    agent->SetAnswer(billingExistsApi, Answer::Status(404));
    agent->SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
  }

  ProcessResult RunFilter(std::chrono::seconds timeout = 60s) const { return Child(job.Spec()).Wait(timeout); }
  std::size_t CallsTo(const char* path) const { return agent->RequestsTo(path).size(); }

  FilterJob job;
  std::optional<AgentStandIn> agent;
};

// A tag in the job's options is the user's word, which a strict queue asks the service about.
struct TaggedCase : Row {
  const char* options;
  int billingStatus;
  std::size_t reports;
};

class TaggedJobTest : public StrictQueueTest, public ::testing::WithParamInterface<TaggedCase> {};

TEST_P(TaggedJobTest, IsAskedAboutAndPassesOnlyAsTheServiceSays) {
  job.options = GetParam().options;
  agent->SetAnswer(billingExistsApi, Answer::Status(GetParam().billingStatus));

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_EQ(CallsTo(billingExistsApi), 1u);
  EXPECT_EQ(CallsTo(cupsJobApi), GetParam().reports);
  EXPECT_THAT(result.errors, HasSubstr(DebugLine(result.pid,
                                                 " Marked as already processed, which a strict queue "
                                                 "asks the service about")));
}

INSTANTIATE_TEST_SUITE_P(Tags, TaggedJobTest,
                         ::testing::Values(TaggedCase{"KnownToTheService", "zrk-already-processed=1", 200, 0},
                                           TaggedCase{"NotKnownToTheService", "zrk-already-processed", 404, 1},
                                           TaggedCase{"InAnotherCase", "media=A4 ZRK-ALREADY-PROCESSED=true", 404, 1}),
                         RowName());

// Raw data (a PCL job through the raw-jobs chain) or anything else the chain did not make a PDF.
TEST_F(StrictQueueTest, DataThatIsNotAPdfStopsUnprintedWithOneLine) {
  job.data =
      "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1b"
      "E raw PCL job";

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1) << "the job stops as a failed filter's";
  EXPECT_THAT(result.output, IsEmpty()) << "nothing reaches the printer";
  EXPECT_THAT(agent->Requests(), IsEmpty()) << "no document to account for";
  EXPECT_THAT(result.errors,
              HasSubstr(CupsErrorLine(job.Name() +
                                      " stops unprinted: its queue accounts strictly and its data is not a PDF, which "
                                      "the print agent cannot account for; print the document as a PDF file, not as "
                                      "raw data (lp -o raw)")));
  EXPECT_EQ(Count(result.errors, "ERROR: "), 1u);
}

// The queue's choice is unknown when its PPD cannot be read: taken as strict, told once.
TEST_F(StrictQueueTest, QueueWhosePpdCannotBeReadIsTakenAsStrict) {
  job.extraEnvironment = {"PPD=/etc/cups/ppd/Office.ppd"};
  job.data = "not a PDF";

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_THAT(result.errors,
              HasSubstr(CupsWarningLine(job.Name() + " is handled as a job of a strict queue: the PPD of its "
                                                     "queue, /etc/cups/ppd/Office.ppd, cannot be read: No such "
                                                     "file or directory")));
}

// The other two models stay open: during an outage their jobs print, unreported, as always.
struct OpenModelCase : Row {
  std::string ppd;
};

class OpenModelTest : public StrictQueueTest, public ::testing::WithParamInterface<OpenModelCase> {};

TEST_P(OpenModelTest, PrintsUnreportedDuringAnOutage) {
  job.extraEnvironment = {"PPD=" + GetParam().ppd};
  agent.reset();

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_THAT(result.errors,
              HasSubstr(CupsWarningLine(job.Name() + " is printed without being reported: the print agent service "
                                                     "at 127.0.0.1:56564 refused the connection")));
  EXPECT_THAT(result.errors, Not(HasSubstr("waits")));
}

INSTANTIATE_TEST_SUITE_P(Models, OpenModelTest,
                         ::testing::Values(OpenModelCase{"Shipped",
                                                         std::string(ZRK_SOURCE_DIR) + "/filter/zrk-print-agent.ppd"},
                                           OpenModelCase{"RawJobsReportedToo", ZRK_RAW_JOBS_PPD_PATH}),
                         RowName());

// The service is down when the job comes, and back a few seconds later: the job waits, told once
// as it begins and once as it ends, with the queue's alert up meanwhile, and is then reported as
// usual, once.
TEST_F(StrictQueueTest, JobWaitsForAServiceThatIsDownAndIsReportedOnceItIsBack) {
  agent.reset();
  Child filter(job.Spec());
  ASSERT_TRUE(filter.WaitForErrors("waits since", 10s));
  std::this_thread::sleep_for(6s);
  agent.emplace();
  agent->SetAnswer(billingExistsApi, Answer::Status(404));
  agent->SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));

  const ProcessResult result = filter.Wait(30s);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_EQ(CallsTo(billingExistsApi), 1u);
  EXPECT_EQ(CallsTo(cupsJobApi), 1u);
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
}

// A report that gets no answer is no decision either: the job asks again whether the service knows
// it, and is reported again only if it does not.
TEST_F(StrictQueueTest, ReportWithoutAnswerIsFollowedByTheQuestionWhetherTheServiceKnowsTheJob) {
  agent->SetAnswer(cupsJobApi, Answer::CloseConnection());
  agent->OnRequest([this](const ReceivedRequest& request) {
    if (request.path == cupsJobApi) agent->SetAnswer(billingExistsApi, Answer::Status(200));
  });

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_EQ(CallsTo(cupsJobApi), 1u) << "reported once";
  EXPECT_EQ(CallsTo(billingExistsApi), 2u) << "then asked whether it is known, which it is";
  EXPECT_FALSE(Exists(BackupPath(job.jobId))) << "no backup stays behind while the job waits";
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

}  // namespace
