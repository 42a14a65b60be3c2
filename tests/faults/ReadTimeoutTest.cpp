// The read timeouts and deadlines of the filter's two calls, each waited out once through the real
// program against a stand-in service: the job report waits far longer than the known-job
// question, and the known-job question gives up on a silent service, one whose answer drips and
// one that never takes the connection. Each request's line is in the log before the service has
// the request. Every case takes half a minute or more, so they carry the label "slow"; each is a
// test of its own, so they run side by side.
#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <vector>

#include "AgentStandIn.h"
#include "DocumentedNumbers.h"
#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "ProductConstants.h"
#include "RandomJobData.h"
#include "RawService.h"
#include "RequestWatch.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SamplePdf.h"
#include "SpoolFolder.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The whole line of the question; the report's line up to the job document it carries.
std::string RequestLine(const std::string& path, pid_t pid) {
  return path == billingExistsApi
             ? DebugLine(pid, std::string(" GET ") + billingExistsApi + "?jobId=42")
             : "[ZRK][debug] " + std::to_string(pid) + " POST " + cupsJobApi + R"(: {"JobId":"42",)";
}

Answer After(std::chrono::milliseconds delay, Answer answer) {
  answer.delay = delay;
  return answer;
}

double SecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

using Documented::Seconds;
using Documented::SecondsText;
using Documented::serviceDeadline;
using Documented::serviceReadTimeout;

class ReadTimeoutTest : public ::testing::Test {
 protected:
  ReadTimeoutTest() : watch(agent, RequestLine) {
    job.data = SamplePdf() + RandomJobData(1 << 20);
    agent.SetAnswer(billingExistsApi, Answer::Status(404));
  }

  void ExpectEachRequestLoggedFirst(std::size_t count) {
    const auto requests = watch.Requests();
    ASSERT_EQ(requests.size(), count);
    for (const auto& request : requests) EXPECT_TRUE(request.lineLoggedBefore) << request.path;
  }

  FilterJob job;
  AgentStandIn agent;
  RequestWatch watch;
};

// A person may take their time to approve a job: an answer later than every other call would wait
// still decides it.
TEST_F(ReadTimeoutTest, HoldBackAnswerPastTheReadTimeoutOfTheOtherCallsStillHoldsTheJobBack) {
  agent.SetAnswer(cupsJobApi, After(serviceReadTimeout + 5s, Answer::Json(R"({"Cancel":true})")));
  Child child(job.Spec());
  watch.Watch(child);

  const bool waiting = child.WaitForErrors(" Job canceled. Waiting for sigkill/sigterm signal", 120s);
  const auto decidedAt = std::chrono::steady_clock::now();
  child.Signal(SIGTERM);
  const ProcessResult result = child.Wait();
  const RunTrace traced(result);

  ASSERT_TRUE(waiting);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_THAT(SpoolFiles(), ElementsAre("tmp-zrk-job-42"));
  EXPECT_TRUE(ReadFile(BackupPath("42")) == job.data) << "the backup left for the service is not whole";
  ExpectEachRequestLoggedFirst(2);
  ASSERT_EQ(watch.Requests().size(), 2u);
  EXPECT_GE(SecondsBetween(watch.Requests()[1].at, decidedAt), Seconds(serviceReadTimeout + 5s) - 0.5);
  EXPECT_THAT(CupsLines(result.errors),
              LinesAre({CupsInfoLine("Job 42 on Office is waiting for the print agent to decide"),
                        CupsInfoLine("Job 42 on Office is held back by the print agent")}))
      << "the service's own decision, however late, is no failure";
}

// The known-job question waits for an answer up to its read timeout: one 5 s before it is taken.
TEST_F(ReadTimeoutTest, KnownJobAnswerWithinTheReadTimeoutIsTaken) {
  agent.SetAnswer(billingExistsApi, After(serviceReadTimeout - 5s, Answer::Status(200)));
  Child child(job.Spec());
  watch.Watch(child);
  const ProcessResult result = child.Wait(120s);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.output == job.data) << "the job changed on its way through";
  EXPECT_THAT(result, WroteLogLine("debug", " Job is alredy being processed by ZRK Print Agent, ignoring"));
  EXPECT_EQ(ErrorLineCount(result.errors), 0u);
  EXPECT_THAT(CupsLines(result.errors), IsEmpty());
  ExpectEachRequestLoggedFirst(1);
}

// A service that takes the question and never answers is given up at the read timeout; the job
// passes, and the administrator is told it went unreported and why.
TEST_F(ReadTimeoutTest, SilentServiceIsGivenUpAtTheReadTimeoutByTheKnownJobQuestion) {
  agent.SetAnswer(billingExistsApi, Answer::Silence());
  Child child(job.Spec());
  watch.Watch(child);
  const std::string givenUp = ErrorLine(child.Pid(), " Failed to process job. BillingExists error: 4");

  const bool ended = child.WaitForErrors(givenUp, 120s);
  const auto endedAt = std::chrono::steady_clock::now();
  const ProcessResult result = child.Wait();
  const RunTrace traced(result);

  ASSERT_TRUE(ended);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.output == job.data) << "the job changed on its way through";
  EXPECT_EQ(ErrorLineCount(result.errors), 1u);
  EXPECT_THAT(CupsLines(result.errors),
              LinesAre({CupsWarningLine("Job 42 on Office is printed without being reported: the print agent "
                                        "service at 127.0.0.1:56564 did not answer within " +
                                        SecondsText(serviceReadTimeout)),
                        CupsStateLine("+zrk-service-unreachable-warning")}));
  EXPECT_TRUE(agent.RequestsTo(cupsJobApi).empty());
  ExpectEachRequestLoggedFirst(1);
  ASSERT_EQ(watch.Requests().size(), 1u);
  const double waited = SecondsBetween(watch.Requests()[0].at, endedAt);
  EXPECT_GE(waited, Seconds(serviceReadTimeout) - 0.5);
  EXPECT_LT(waited, Seconds(serviceReadTimeout) + 15.0);
}

// The known-job question given up at its exchange's deadline, as a silent service is at its read
// timeout: on a service that sends its answer a byte at a time, each well within the read timeout,
// and on a port that never takes the connection (a listener that never accepts, a packet filter
// that drops it), before the kernel gives up its attempt. The job passes unreported.
enum class SlowService { Dripping, NeverAccepting };
struct DeadlineCase : Row {
  SlowService service;
  std::string errorCode;  // the HTTP library's, as a regular expression
  std::string cause;      // without the deadline it names
};

class KnownJobDeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(KnownJobDeadlineTest, IsGivenUpAtTheDeadline) {
  const DeadlineCase& row = GetParam();
  FilterJob job;
  job.data = SamplePdf();
  std::optional<RawService> dripping;
  std::optional<UnacceptingService> unaccepting;
  if (row.service == SlowService::Dripping) {
    dripping.emplace(std::vector<RawService::Action>{RawService::Dripping("HTTP/1.1 200 OK\r\nX-Note: ", "a", 5s)});
  } else {
    unaccepting.emplace();
  }
  const auto start = std::chrono::steady_clock::now();

  const ProcessResult result = ZrkTest::Run(job.Spec(), 120s);
  const RunTrace traced(result);
  const double took = SecondsBetween(start, std::chrono::steady_clock::now());

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.output == job.data) << "the job changed on its way through";
  EXPECT_THAT(result, WroteLogLine("error", " Failed to process job\\. BillingExists error: " + row.errorCode));
  EXPECT_THAT(CupsLines(result.errors),
              LinesAre({CupsWarningLine("Job 42 on Office is printed without being reported: the print agent "
                                        "service at 127.0.0.1:56564 " +
                                        row.cause + SecondsText(serviceDeadline)),
                        CupsStateLine("+zrk-service-unreachable-warning")}));
  EXPECT_GE(took, Seconds(serviceDeadline) - 0.5);
  EXPECT_LT(took, Seconds(serviceDeadline) + 15.0);
}

INSTANTIATE_TEST_SUITE_P(Services, KnownJobDeadlineTest,
                         ::testing::Values(DeadlineCase{"DrippingAnswer", SlowService::Dripping, "4",
                                                        "did not finish its answer within "},
                                           DeadlineCase{"ConnectionNeverAccepted", SlowService::NeverAccepting,
                                                        "[0-9]+", "did not accept the connection within "}),
                         ZrkTest::RowName());

// The job report's exchange may take its read timeout and half a minute more: an answer that comes
// a byte at a time for 5 s longer than every other call may take, still decides the job.
TEST(DeadlineTest, ReportAnswerDrippingPastTheDeadlineOfTheOtherCallsStillDecidesTheJob) {
  FilterJob job;
  job.data = SamplePdf();
  const std::string holdBack = "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n{\"Cancel\":true}";
  const auto everyByte =
      std::chrono::duration_cast<std::chrono::milliseconds>(serviceDeadline + 5s) / static_cast<long>(holdBack.size());
  const RawService service({RawService::Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"),
                            RawService::Trickling(holdBack, everyByte)});
  Child child(job.Spec());
  const auto start = std::chrono::steady_clock::now();

  const bool decided = child.WaitForErrors(" Job canceled. Waiting for sigkill/sigterm signal", 120s);
  const double took = SecondsBetween(start, std::chrono::steady_clock::now());
  child.Signal(SIGTERM);
  const ProcessResult result = child.Wait();
  const RunTrace traced(result);

  ASSERT_TRUE(decided);
  EXPECT_GE(took, Seconds(serviceDeadline + 4s)) << "the answer came whole before it was read";
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_THAT(SpoolFiles(), ElementsAre("tmp-zrk-job-42"));
  EXPECT_THAT(CupsLines(result.errors),
              LinesAre({CupsInfoLine("Job 42 on Office is waiting for the print agent to decide"),
                        CupsInfoLine("Job 42 on Office is held back by the print agent")}));
}

}  // namespace
