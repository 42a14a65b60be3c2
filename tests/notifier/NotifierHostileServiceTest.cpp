// zrk-notifier against a service whose answer to a change report is beyond every bound an
// answer has: a status line long enough to take the HTTP library's parser through the whole
// stack, lines and header blocks without end, endless or bomb-like bodies. The notifier must
// neither crash nor grow with the answer and must go on with the next event, whose report
// reaches the service. A head beyond the bounds, or one with a line that is no header line, is
// told as a change not passed on; interim answers before the final one are skipped; a body is
// never read, so whatever follows a head within the bounds leaves the change passed on.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "Compression.h"
#include "DocumentedNumbers.h"
#include "Notifications.h"
#include "NotifierRun.h"
#include "PeakMemory.h"
#include "RawService.h"
#include "RowName.h"
#include "RunTrace.h"

namespace ZrkTest {
namespace {

using namespace std::chrono_literals;

const RawService::Action answered = RawService::Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");

// An interim answer is skipped, and the status line after it read within the same bounds.
std::string LongStatusLine() { return "HTTP/1.1 200 " + std::string(45000, 'x') + "\r\n\r\n"; }

// What the notifier may hold beyond what it holds for plain answers: one answer of 1 MiB and
// the library's working copies of it. Sanitizers keep freed memory aside for a while.
#if defined(__SANITIZE_ADDRESS__)
constexpr long peakBeyondPlainAnswersKiB = 48 << 10;
#else
constexpr long peakBeyondPlainAnswersKiB = 4 << 10;
#endif

struct HostileAnswer : Row {
  RawService::Action answer;
  std::string unreadable;  // why it cannot be read (the bound it breaks), as the administrator is told; none
                           // when it is read
};

using Documented::lineBound;

std::string GzipBomb() {
  const std::string member = Gzip(std::string(1 << 20, ' '));
  std::string body;
  while (body.size() < (4u << 20)) body += member;
  return "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

const HostileAnswer hostileAnswers[] = {
    {"LongStatusLine", RawService::Reply(LongStatusLine()), lineBound},
    {"LongStatusLineAfterAnInterimAnswer", RawService::Reply("HTTP/1.1 100 Continue\r\n\r\n" + LongStatusLine()),
     lineBound},
    {"EndlessHeaderLine", RawService::Endless("HTTP/1.1 200 OK\r\nX-Note: ", "a"), lineBound},
    {"EndlessHeaders", RawService::Endless("HTTP/1.1 200 OK\r\n", "X-Note: a\r\n"), Documented::headerLinesBound},
    {"EndlessLongHeaders", RawService::Endless("HTTP/1.1 200 OK\r\n", "X-Note: " + std::string(990, 'a') + "\r\n"),
     Documented::headBound},
    {"EndlessChunkedBody",
     RawService::Endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                         "1000\r\n" + std::string(4096, 'x') + "\r\n"),
     ""},
    {"EndlessBodyUntilClosed", RawService::Endless("HTTP/1.1 200 OK\r\n\r\n", "x"), ""},
    {"GzipBomb", RawService::Reply(GzipBomb()), ""},
    {"InterimAnswersWithHeaderLines",
     RawService::Reply("HTTP/1.1 100 Continue\r\nX-Note: a\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                       "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
     ""},
    {"LineThatIsNoHeaderLine", RawService::Reply("HTTP/1.1 200 OK\r\nnonsense\r\n\r\n"),
     "answer head with a line that is no header line"},
};

class NotifierHostileServiceTest : public testing::TestWithParam<HostileAnswer> {};

ProcessSpec TwoPrinterChanges() {
  ProcessSpec spec = NotifierSpec();
  spec.input = Event("printer-added", 1).Bytes() + Event("printer-modified", 2).Bytes();
  return spec;
}

// The notifier's peak for the same events with plain answers.
long PlainPeakKiB() {
  const RawService service({answered, answered});
  const PeakMemoryRun run(TwoPrinterChanges());
  const ProcessResult result = ZrkTest::Run(run.Spec(), 60s);
  const RunTrace traced(result);
  EXPECT_EQ(result.exitStatus, 0);
  return run.PeakKiB();
}

TEST_P(NotifierHostileServiceTest, GoesOnWithTheNextEventInLittleMemory) {
  const long plainPeakKiB = PlainPeakKiB();
  RawService service({GetParam().answer, answered});
  const PeakMemoryRun run(TwoPrinterChanges());

  const ProcessResult result = ZrkTest::Run(run.Spec(), 60s);
  const RunTrace traced(result);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  NotifierLog expected(run.ProgramPid());
  expected.Start().Handled("printer-added");
  const bool unreadable = !GetParam().unreadable.empty();
  if (unreadable) {
    expected.NotPassedOn("printer-added", "sent an answer that cannot be read: " + GetParam().unreadable);
  }
  expected.Handled("printer-modified");
  if (unreadable) expected.OwedChangesReached();
  EXPECT_EQ(result.errors, expected.ReadingEnded().Text());
  EXPECT_EQ(service.Requests().size(), 2u) << "the next event's report reached the service";
  std::cout << "zrk-notifier at its peak: " << run.PeakKiB() << " KiB, with plain answers " << plainPeakKiB << " KiB\n";
  EXPECT_LT(run.PeakKiB(), plainPeakKiB + peakBeyondPlainAnswersKiB) << "KiB at the peak";
}

INSTANTIATE_TEST_SUITE_P(Answers, NotifierHostileServiceTest, testing::ValuesIn(hostileAnswers), ZrkTest::RowName());

}  // namespace
}  // namespace ZrkTest
