// The change report's read timeout and deadline waited out through the real zrk-notifier: a
// service that takes the report and never answers is given up at the read timeout, and the
// notifier then reads its next event and reports it; one whose answer drips, or that never takes
// the connection, at the deadline. The report's line is in the log before the service has it. Each case
// takes half a minute or more, so they carry the label "slow".
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <utility>

#include "AgentStandIn.h"
#include "DocumentedNumbers.h"
#include "Files.h"
#include "FilledFifo.h"
#include "LogLines.h"
#include "Notifications.h"
#include "NotifierRun.h"
#include "ProductConstants.h"
#include "RawService.h"
#include "RequestWatch.h"
#include "RunTrace.h"

namespace ZrkTest {
namespace {

using namespace std::chrono_literals;

using Documented::Seconds;
using Documented::SecondsText;
using Documented::serviceDeadline;
using Documented::serviceReadTimeout;

std::string ReportLine(const std::string& path, pid_t pid) { return DebugLine(pid, " POST " + path); }

// The run, of seconds, took the exchange's deadline, and not much more.
void ExpectTheDeadlineTaken(double took) {
  EXPECT_GE(took, Seconds(serviceDeadline) - 0.5);
  EXPECT_LT(took, Seconds(serviceDeadline) + 15.0);
}

// A run of the notifier for the events, and how long it took, in seconds.
std::pair<ProcessResult, double> TimedRun(const std::string& events) {
  ProcessSpec spec = NotifierSpec();
  spec.input = events;
  const auto start = std::chrono::steady_clock::now();
  ProcessResult result = ZrkTest::Run(spec, 120s);
  return {std::move(result), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

TEST(NotifierReadTimeout, SilentServiceIsGivenUpAtTheReadTimeoutAndTheNextEventIsReported) {
  AgentStandIn service;
  service.SetAnswer(cupsChangeApi, Answer::Silence());
  RequestWatch watch(service, ReportLine);
  FilledFifo input(ScratchFolder() + "/notifier-input");
  ProcessSpec spec = NotifierSpec();
  spec.inputFile = input.Path();
  input.Write(Event("printer-added", 1).Bytes());
  Child notifier(spec);
  watch.Watch(notifier);
  ASSERT_TRUE(service.WaitForRequests(cupsChangeApi, 1, 10s));
  // Waits unread while the first report waits for its answer.
  input.Write(Event("printer-modified", 2).Bytes());

  const bool nextReported = service.WaitForRequests(cupsChangeApi, 2, 90s);
  input.Close();
  notifier.Signal(SIGTERM);
  const ProcessResult result = notifier.Wait();
  const RunTrace traced(result);

  ASSERT_TRUE(nextReported);
  const auto requests = watch.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].lineLoggedBefore);
  EXPECT_TRUE(requests[1].lineLoggedBefore);
  const double waited = std::chrono::duration<double>(requests[1].at - requests[0].at).count();
  EXPECT_GE(waited, Seconds(serviceReadTimeout) - 0.5);
  EXPECT_LT(waited, Seconds(serviceReadTimeout) + 15.0);
  EXPECT_EQ(result.errors, NotifierLog(notifier.Pid())
                               .Start()
                               .Handled("printer-added")
                               .NotPassedOn("printer-added", "did not answer within " + SecondsText(serviceReadTimeout))
                               .Handled("printer-modified")
                               .Text());
}

// A service that sends its answer a byte at a time, each well within the read timeout, holds the
// next event no longer than the exchange's deadline.
TEST(NotifierDeadline, DrippingAnswerIsGivenUpAtTheDeadlineAndTheNextEventIsReported) {
  const RawService service({RawService::Dripping("HTTP/1.1 200 OK\r\nX-Note: ", "a", 5s),
                            RawService::Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});

  const auto [result, took] = TimedRun(Event("printer-added", 1).Bytes() + Event("printer-modified", 2).Bytes());
  const RunTrace traced(result);

  EXPECT_EQ(result.errors,
            NotifierLog(result.pid)
                .Start()
                .Handled("printer-added")
                .NotPassedOn("printer-added", "did not finish its answer within " + SecondsText(serviceDeadline))
                .Handled("printer-modified")
                .OwedChangesReached()
                .ReadingEnded()
                .Text());
  EXPECT_EQ(service.Requests().size(), 2u) << "the next event's report reached the service";
  ExpectTheDeadlineTaken(took);
}

// A port that takes no connection holds the event no longer than the exchange's deadline, before
// the kernel gives up its attempt to connect.
TEST(NotifierDeadline, ConnectionNeverAcceptedIsGivenUpAtTheDeadline) {
  const UnacceptingService service;

  const auto [result, took] = TimedRun(Event("printer-added", 1).Bytes());
  const RunTrace traced(result);

  EXPECT_EQ(result.errors,
            NotifierLog(result.pid)
                .Start()
                .Handled("printer-added")
                .NotPassedOn("printer-added", "did not accept the connection within " + SecondsText(serviceDeadline))
                .ReadingEnded()
                .EndsWithChangesOwed("did not accept the connection within " + SecondsText(serviceDeadline))
                .Text());
  ExpectTheDeadlineTaken(took);
}

}  // namespace
}  // namespace ZrkTest
