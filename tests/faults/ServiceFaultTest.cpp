// The real zrk-filter against a service that misbehaves in every way a socket allows: not
// there, closing before or in the middle of its answer, late, huge, or not speaking HTTP.
// Whatever it does, the job reaches standard output whole, or is held back where an answer
// holds it back, and the spool folder keeps nothing but a held-back job's backup; the
// administrator is told why the job went unreported, was held back or reported as unknown, in
// CUPS's terms.
#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>

#include "AgentStandIn.h"
#include "Compression.h"
#include "DocumentedNumbers.h"
#include "FileSnapshot.h"
#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "PeakMemory.h"
#include "ProductConstants.h"
#include "RandomJobData.h"
#include "RawService.h"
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

constexpr std::size_t hugeBodySize = 64u << 20;
// What the filter may hold beyond the job itself: the program, the libraries and at most one
// answer of the service (1 MiB) with its log line. Sanitizers keep freed memory aside for a while.
#if defined(__SANITIZE_ADDRESS__)
constexpr long peakBeyondTheJobKiB = 64 << 10;
#else
constexpr long peakBeyondTheJobKiB = 16 << 10;
#endif

Answer NotKnown() { return Answer::Status(404); }
Answer GoOn() { return Answer::Json(R"({"Cancel":false})"); }
Answer HoldBack() { return Answer::Json(R"({"Cancel":true})"); }
Answer Late(Answer answer) {
  answer.delay = 3s;
  return answer;
}
Answer LateKnown() { return Late(Answer::Status(200)); }
Answer LateGoOn() { return Late(GoOn()); }
Answer LateHoldBack() { return Late(HoldBack()); }
Answer HugeNotKnown() { return Answer::Status(404, std::string(hugeBodySize, 'x')); }
Answer HugeKnown() { return Answer::Status(200, std::string(hugeBodySize, 'x')); }
Answer HugeGoOn() { return Answer::Json(R"({"Cancel":false,"Note":")" + std::string(hugeBodySize, 'x') + R"("})"); }
Answer HugeWithoutDecision() { return Answer::Json(R"({"Note":")" + std::string(hugeBodySize, 'x') + R"("})"); }
// Cut off after half the header lines.
Answer HeadersCut() { return Answer::Raw("HTTP/1.1 200 OK\r\nContent-Type: applic"); }
// A decision that would hold the job back, cut off before the announced length.
Answer BodyCut() {
  return Answer::Raw(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4096\r\n\r\n{\"Cancel\":true}");
}
Answer SshGreeting() { return Answer::Raw("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"); }
Answer TlsHello() { return Answer::Raw(std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11)); }

// Answers below HTTP, for the raw service: the library must meet them as they are.
const std::string goOnBytes =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 16\r\n\r\n{\"Cancel\":false}";
const RawService::Action goOnRaw = RawService::Reply(goOnBytes);

// A status line of the given length, line feed included.
std::string StatusLine(std::size_t length) { return "HTTP/1.1 200 " + std::string(length - 15, 'x') + "\r\n"; }
RawService::Action KnownWithStatusLine(std::size_t length) {
  return RawService::Reply(StatusLine(length) + "Content-Length: 0\r\n\r\n");
}
RawService::Action GoOnWithStatusLine(std::size_t length) {
  return RawService::Reply(StatusLine(length) + goOnBytes.substr(goOnBytes.find("\r\n") + 2));
}
// An interim answer is skipped, and the status line after it read within the same bounds.
RawService::Action GoOnAfterAnInterimAnswer(std::size_t statusLineLength) {
  return RawService::Reply("HTTP/1.1 100 Continue\r\n\r\n" + GoOnWithStatusLine(statusLineLength).reply);
}
RawService::Action EndlessHeaderLine() { return RawService::Endless("HTTP/1.1 200 OK\r\nX-Note: ", "a"); }
RawService::Action EndlessHeaders() { return RawService::Endless("HTTP/1.1 200 OK\r\n", "X-Note: a\r\n"); }
RawService::Action EndlessLongHeaders() {
  return RawService::Endless("HTTP/1.1 200 OK\r\n", "X-Note: " + std::string(990, 'a') + "\r\n");
}
RawService::Action EndlessChunkedBody() {
  return RawService::Endless("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
                             "1000\r\n" + std::string(4096, ' ') + "\r\n");
}
// A body labelled with an encoding, its bytes as they are.
RawService::Action Encoded(const std::string& encoding, const std::string& body) {
  return RawService::Reply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " + encoding +
                           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}
RawService::Action GzipGoOn() { return Encoded("gzip", Gzip(R"({"Cancel":false})")); }
// About 4 MiB on the wire that would inflate to some 4 GiB: members of a mebibyte of blanks each.
RawService::Action GzipBomb() {
  const std::string member = Gzip(std::string(1 << 20, ' '));
  std::string body;
  while (body.size() < (4u << 20)) body += member;
  return Encoded("gzip", body);
}

enum class Service { NotListening, StandIn, Raw, NeverAccepting };
enum class Fate { PassesUnreported, PassesReported, HeldBack };

struct ServiceFaultCase : Row {
  Service service;
  Answer (*billing)();  // the stand-in's answers
  Answer (*cupsJob)();
  std::vector<RawService::Action> raw;  // the raw service's script, one action per connection
  Fate fate;
  const char* level;
  std::string line;  // a regular expression for the message that tells what happened
  std::string told;  // a regular expression for the administrator's lines, all of them in order
};

// The administrator's lines of each road, for a service failure that the regular expression cause
// tells ("refused the connection").
const std::string service = "the print agent service at 127\\.0\\.0\\.1:56564 ";
const std::string alert = "STATE: \\+zrk-service-unreachable-warning\n";
std::string Unreported(const std::string& cause) {
  return "WARNING: Job 42 on Office is printed without being reported: " + service + cause + "\n" + alert;
}
std::string Undecided(const std::string& cause) {
  return "WARNING: Job 42 on Office is printed without a decision of the service: " + service + cause + "\n" + alert;
}
std::string ReportedAsUnknown(const std::string& bound) {
  return "WARNING: Job 42 on Office is reported as a job the service does not know yet: " + service +
         "sent an answer that cannot be read: " + bound + "\n";
}
std::string HeldBackUnread(const std::string& cause) {
  return "ERROR: Job 42 on Office is held back: " + service + "sent an answer that cannot be read: " + cause + "\n";
}
// Reset, refused on writing or closed on reading: whichever reaches the client first.
const std::string closedAtOnce = "(closed the connection without answering|broke off the connection.*: .*)";
using Documented::headBound;
using Documented::headerLinesBound;
using Documented::lineBound;
using Documented::sizeBound;
constexpr std::size_t lineLimit = Documented::answerLineLimit;
const std::string nothingTold;

const RawService::Action notKnownRaw = RawService::Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
// Bytes after a body that its length leaves out: read only when the length is not.
const std::string pastTheLength = "(past the length)";
const std::string holdBackBytes = "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n{\"Cancel\":true}";
const std::string knownBytes = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
const RawService::Action chunkedHoldBackWithATrailer = RawService::Reply(
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nf\r\n{\"Cancel\":true}\r\n0\r\nX-Checksum: 1\r\n\r\n");
const RawService::Action unparsableChunk =
    RawService::Reply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");

// One row a line or two, as a table reads.
// clang-format off
const ServiceFaultCase serviceFaultCases[] = {
    {"NotListening", Service::NotListening, nullptr, nullptr, {}, Fate::PassesUnreported, "error",
     " Failed to process job\\. BillingExists error: 2", Unreported("refused the connection")},
    // Whether the client's request is refused on writing (5) or its answer on reading (4)
    // depends on when the service's close reaches it.
    {"ClosesAtOnceOnBillingExists", Service::Raw, nullptr, nullptr, {RawService::CloseAtOnce()},
     Fate::PassesUnreported, "error", " Failed to process job\\. BillingExists error: [45]", Unreported(closedAtOnce)},
    {"ClosesAtOnceOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, RawService::CloseAtOnce()},
     Fate::PassesReported, "error", " CupsJob error: [45]", Undecided(closedAtOnce)},
    {"HeadersCutOnBillingExists", Service::StandIn, HeadersCut, GoOn, {}, Fate::PassesUnreported, "error",
     " Failed to process job\\. BillingExists error: 4", Unreported("closed the connection in the middle of its answer")},
    {"HeadersCutOnCupsJob", Service::StandIn, NotKnown, HeadersCut, {}, Fate::PassesReported, "error",
     " CupsJob error: 4", Undecided("closed the connection in the middle of its answer")},
    // The known-job question reads the status alone: what follows the head does not count.
    {"BodyCutOnBillingExists", Service::StandIn, BodyCut, GoOn, {}, Fate::PassesUnreported, "debug",
     " Job is alredy being processed by ZRK Print Agent, ignoring", nothingTold},
    {"BodyCutOnCupsJob", Service::StandIn, NotKnown, BodyCut, {}, Fate::PassesReported, "error",
     " CupsJob error: 4", Undecided("closed the connection in the middle of its answer")},
    {"LateOnBillingExists", Service::StandIn, LateKnown, GoOn, {}, Fate::PassesUnreported, "debug",
     " Job is alredy being processed by ZRK Print Agent, ignoring", nothingTold},
    {"LateOnCupsJobGoingOn", Service::StandIn, NotKnown, LateGoOn, {}, Fate::PassesReported, "debug",
     " CupsJob Response: \\{\"Cancel\":false\\}", nothingTold},
    {"LateOnCupsJobHoldingBack", Service::StandIn, NotKnown, LateHoldBack, {}, Fate::HeldBack, "debug",
     " CupsJob Response: \\{\"Cancel\":true\\}", nothingTold},
    {"HugeBodyOnBillingExists", Service::StandIn, HugeNotKnown, GoOn, {}, Fate::PassesReported, "debug",
     " CupsJob Response: \\{\"Cancel\":false\\}", nothingTold},
    {"HugeBodyOfAKnownJobOnBillingExists", Service::StandIn, HugeKnown, GoOn, {}, Fate::PassesUnreported, "debug",
     " Job is alredy being processed by ZRK Print Agent, ignoring", nothingTold},
    // An answer beyond the bounds cannot be read, whatever it would have said.
    {"HugeBodyOnCupsJobGoingOn", Service::StandIn, NotKnown, HugeGoOn, {}, Fate::HeldBack, "error",
     " CupsJob error: " + sizeBound, HeldBackUnread(sizeBound)},
    {"HugeBodyOnCupsJobWithoutDecision", Service::StandIn, NotKnown, HugeWithoutDecision, {}, Fate::HeldBack,
     "error", " CupsJob error: " + sizeBound, HeldBackUnread(sizeBound)},
    {"NotHttpOnBillingExists", Service::StandIn, SshGreeting, GoOn, {}, Fate::PassesUnreported, "error",
     " Failed to process job\\. BillingExists error: 4", Unreported("sent an answer that is not HTTP")},
    {"NotHttpOnCupsJob", Service::StandIn, NotKnown, TlsHello, {}, Fate::PassesReported, "error",
     " CupsJob error: 4", Undecided("sent an answer that is not HTTP")},
    // An answer that began as HTTP and that the library could not read to its end.
    {"UnparsableChunkOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, unparsableChunk},
     Fate::PassesReported, "error", " CupsJob error: 4", Undecided("sent an HTTP answer that cannot be parsed")},
    // Interim answers before the final one are skipped, whatever they carry.
    {"ProcessingBeforeTheKnownJobAnswer", Service::Raw, nullptr, nullptr,
     {RawService::Reply("HTTP/1.1 102 Processing\r\n\r\n" + knownBytes)}, Fate::PassesUnreported, "debug",
     " Job is alredy being processed by ZRK Print Agent, ignoring", nothingTold},
    {"EarlyHintsBeforeGoOn", Service::Raw, nullptr, nullptr,
     {notKnownRaw, RawService::Reply("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n" + goOnBytes)},
     Fate::PassesReported, "debug", " CupsJob Response: \\{\"Cancel\":false\\}", nothingTold},
    {"ContinueWithAHeaderLineBeforeAHoldBack", Service::Raw, nullptr, nullptr,
     {notKnownRaw, RawService::Reply("HTTP/1.1 100 Continue\r\nX-Note: a\r\n\r\n" + holdBackBytes)},
     Fate::HeldBack, "debug", " CupsJob Response: \\{\"Cancel\":true\\}", nothingTold},
    {"ChunkedHoldBackWithATrailer", Service::Raw, nullptr, nullptr, {notKnownRaw, chunkedHoldBackWithATrailer},
     Fate::HeldBack, "debug", " CupsJob Response: \\{\"Cancel\":true\\}", nothingTold},
    // Heads that break the rules of HTTP/1.1: read where HTTP/1.1 says how, otherwise unreadable.
    {"FoldedLengthOnAHoldBack", Service::Raw, nullptr, nullptr,
     {notKnownRaw, RawService::Reply("HTTP/1.1 200 OK\r\nContent-Length:\r\n 15\r\n\r\n{\"Cancel\":true}" + pastTheLength)},
     Fate::HeldBack, "debug", " CupsJob Response: \\{\"Cancel\":true\\}", nothingTold},
    {"BareLineFeedOnAHoldBack", Service::Raw, nullptr, nullptr,
     {notKnownRaw, RawService::Reply("HTTP/1.1 200 OK\r\nContent-Length: 15\n\r\n{\"Cancel\":true}" + pastTheLength)},
     Fate::HeldBack, "debug", " CupsJob Response: \\{\"Cancel\":true\\}", nothingTold},
    {"TwoDifferentLengthsOnCupsJob", Service::Raw, nullptr, nullptr,
     {notKnownRaw, RawService::Reply("HTTP/1.1 200 OK\r\nContent-Length: 15\r\n" + goOnBytes.substr(17))},
     Fate::HeldBack, "error", " CupsJob error: answer head with Content-Length values that differ",
     HeldBackUnread("answer head with Content-Length values that differ")},
    {"NoHeaderLineOnBillingExists", Service::Raw, nullptr, nullptr,
     {RawService::Reply("HTTP/1.1 200 OK\r\nnonsense\r\n\r\n"), goOnRaw}, Fate::PassesReported, "debug",
     " CupsJob Response: \\{\"Cancel\":false\\}", ReportedAsUnknown("answer head with a line that is no header line")},
    // The first bytes of a status line, then the close.
    {"FourBytesOnBillingExists", Service::Raw, nullptr, nullptr, {RawService::Reply("HTTP")}, Fate::PassesUnreported,
     "error", " Failed to process job\\. BillingExists error: 4", Unreported("closed the connection in the middle of its answer")},
    {"FourBytesOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, RawService::Reply("HTTP")},
     Fate::PassesReported, "error", " CupsJob error: 4", Undecided("closed the connection in the middle of its answer")},
    // A listener that never accepts: the attempt to connect is given up, not refused.
    {"NeverAcceptsOnBillingExists", Service::NeverAccepting, nullptr, nullptr, {}, Fate::PassesUnreported, "error",
     " Failed to process job\\. BillingExists error: 2", Unreported("did not accept the connection within [0-9]+ s")},
    // Answers beyond the bounds. A status line of some 40 kB once took the library's parser
    // through the whole stack; now no line beyond the line bound reaches it.
    {"StatusLineAtTheLineLimitOnBillingExists", Service::Raw, nullptr, nullptr, {KnownWithStatusLine(lineLimit)},
     Fate::PassesUnreported, "debug", " Job is alredy being processed by ZRK Print Agent, ignoring", nothingTold},
    {"StatusLineBeyondTheLineLimitOnBillingExists", Service::Raw, nullptr, nullptr,
     {KnownWithStatusLine(lineLimit + 1), goOnRaw}, Fate::PassesReported, "debug", " CupsJob Response: \\{\"Cancel\":false\\}", ReportedAsUnknown(lineBound)},
    {"LongStatusLineOnBillingExists", Service::Raw, nullptr, nullptr, {KnownWithStatusLine(45000), goOnRaw},
     Fate::PassesReported, "debug", " CupsJob Response: \\{\"Cancel\":false\\}", ReportedAsUnknown(lineBound)},
    {"LongStatusLineAfterAnInterimAnswerOnBillingExists", Service::Raw, nullptr, nullptr,
     {GoOnAfterAnInterimAnswer(45000), goOnRaw}, Fate::PassesReported, "debug",
     " CupsJob Response: \\{\"Cancel\":false\\}", ReportedAsUnknown(lineBound)},
    {"EndlessHeaderLineOnBillingExists", Service::Raw, nullptr, nullptr, {EndlessHeaderLine(), goOnRaw},
     Fate::PassesReported, "debug", " CupsJob Response: \\{\"Cancel\":false\\}", ReportedAsUnknown(lineBound)},
    {"EndlessHeadersOnBillingExists", Service::Raw, nullptr, nullptr, {EndlessHeaders(), goOnRaw},
     Fate::PassesReported, "debug", " CupsJob Response: \\{\"Cancel\":false\\}", ReportedAsUnknown(headerLinesBound)},
    {"EndlessLongHeadersOnBillingExists", Service::Raw, nullptr, nullptr, {EndlessLongHeaders(), goOnRaw},
     Fate::PassesReported, "debug", " CupsJob Response: \\{\"Cancel\":false\\}", ReportedAsUnknown(headBound)},
    {"EndlessChunkedBodyOnBillingExists", Service::Raw, nullptr, nullptr, {EndlessChunkedBody()},
     Fate::PassesUnreported, "debug", " Job is alredy being processed by ZRK Print Agent, ignoring", nothingTold},
    {"StatusLineAtTheLineLimitOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, GoOnWithStatusLine(lineLimit)},
     Fate::PassesReported, "debug", " CupsJob Response: \\{\"Cancel\":false\\}", nothingTold},
    {"LongStatusLineOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, GoOnWithStatusLine(45000)},
     Fate::HeldBack, "error", " CupsJob error: " + lineBound, HeldBackUnread(lineBound)},
    {"LongStatusLineAfterAnInterimAnswerOnCupsJob", Service::Raw, nullptr, nullptr,
     {notKnownRaw, GoOnAfterAnInterimAnswer(45000)}, Fate::HeldBack, "error",
     " CupsJob error: " + lineBound, HeldBackUnread(lineBound)},
    {"EndlessHeaderLineOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, EndlessHeaderLine()},
     Fate::HeldBack, "error", " CupsJob error: " + lineBound, HeldBackUnread(lineBound)},
    {"EndlessHeadersOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, EndlessHeaders()}, Fate::HeldBack,
     "error", " CupsJob error: " + headerLinesBound, HeldBackUnread(headerLinesBound)},
    {"EndlessLongHeadersOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, EndlessLongHeaders()},
     Fate::HeldBack, "error", " CupsJob error: " + headBound, HeldBackUnread(headBound)},
    {"EndlessChunkedBodyOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, EndlessChunkedBody()},
     Fate::HeldBack, "error", " CupsJob error: " + sizeBound, HeldBackUnread(sizeBound)},
    // Compressed answers are not asked for and not decoded: what came is what is read.
    {"GzipBombOnCupsJob", Service::Raw, nullptr, nullptr, {notKnownRaw, GzipBomb()}, Fate::HeldBack, "error",
     " CupsJob error: " + sizeBound, HeldBackUnread(sizeBound)},
    {"GzipGoOnIsNotDecoded", Service::Raw, nullptr, nullptr, {notKnownRaw, GzipGoOn()}, Fate::HeldBack, "error",
     " CupsJob error: <unspecified file>\\(1\\): .*", HeldBackUnread("<unspecified file>\\(1\\): .*")},
    {"WrongBrotliLabelOnAHoldBack", Service::Raw, nullptr, nullptr, {notKnownRaw, Encoded("br", R"({"Cancel":true})")},
     Fate::HeldBack, "debug", " CupsJob Response: \\{\"Cancel\":true\\}", nothingTold},
};
// clang-format on

class ServiceFaultTest : public ::testing::TestWithParam<ServiceFaultCase> {
 protected:
  ServiceFaultTest() { job.data = SamplePdf() + RandomJobData(1 << 20); }

  void StartService(const ServiceFaultCase& row) {
    if (row.service == Service::StandIn) {
      standIn_.emplace();
      standIn_->SetAnswer(billingExistsApi, row.billing());
      standIn_->SetAnswer(cupsJobApi, row.cupsJob());
      standIn_->OnRequest([this](const ReceivedRequest& request) {
        if (request.path == cupsJobApi) NoteReport();
      });
    } else if (row.service == Service::NeverAccepting) {
      GiveUpUnansweredConnectionsSoon();
      unaccepting_.emplace();
    } else if (row.service == Service::Raw) {
      // The job report is the second connection, after the question whether the job is known.
      raw_.emplace(row.raw, [this](std::size_t connection, const std::string&) {
        if (connection == 1) NoteReport();
      });
    }
  }

  void NoteReport() {
    std::lock_guard<std::mutex> lock(mutex_);
    reported_ = true;
    backupSeen_ = FileSnapshot::Of(BackupPath(job.jobId));
  }

  bool Reported() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reported_;
  }

  FileSnapshot BackupSeen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return backupSeen_;
  }

  void ExpectPassedWhole(const ProcessResult& result) {
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output.size(), job.data.size());
    EXPECT_TRUE(result.output == job.data) << "the job changed on its way through";
    EXPECT_THAT(SpoolFiles(), IsEmpty()) << "nothing is left behind when the job went on";
  }

  void ExpectReportedWithItsBackup() {
    ASSERT_TRUE(Reported());
    const FileSnapshot backup = BackupSeen();
    EXPECT_TRUE(backup.Exists());
    EXPECT_EQ(backup.mode, 0660u);
    EXPECT_TRUE(backup.content == job.data) << "the backup was not the whole job";
  }

  void ExpectHeldBack(const ProcessResult& result) {
    EXPECT_EQ(result.signal, SIGTERM) << "the scheduler's signal ends the wait";
    EXPECT_THAT(result.output, IsEmpty());
    EXPECT_THAT(SpoolFiles(), ElementsAre("tmp-zrk-job-" + job.jobId));
    EXPECT_EQ(Permissions(BackupPath(job.jobId)), 0660u);
    EXPECT_TRUE(ReadFile(BackupPath(job.jobId)) == job.data) << "the backup left for the service is not whole";
  }

  FilterJob job;

 private:
  std::optional<AgentStandIn> standIn_;
  std::optional<RawService> raw_;
  std::optional<UnacceptingService> unaccepting_;
  std::mutex mutex_;
  bool reported_ = false;
  FileSnapshot backupSeen_;
};

TEST_P(ServiceFaultTest, JobIsNeitherLostNorCorrupted) {
  const ServiceFaultCase& row = GetParam();
  StartService(row);

  const PeakMemoryRun run(job.Spec());
  Child child(run.Spec());
  if (row.fate == Fate::HeldBack) {
    ASSERT_TRUE(child.WaitForErrors("Waiting for sigkill/sigterm signal", 30s));
    child.Signal(SIGTERM);
  }
  const ProcessResult result = child.Wait();
  const RunTrace traced(result);

  EXPECT_THAT(result, WroteLogLine(row.level, run.ProgramPid(), row.line));
  // What the job waited for is told by fate (its place among the lines: AdministratorLineTest).
  std::string told;
  std::vector<std::string> waitedFor;
  for (const std::string& line : CupsLines(result.errors)) {
    (line.rfind("INFO: ", 0) == 0 ? waitedFor.push_back(line) : void(told += line));
  }
  EXPECT_THAT(told, FullyMatches(row.told));
  std::vector<std::string> expectedWaits;
  if (row.fate != Fate::PassesUnreported)
    expectedWaits.push_back(CupsInfoLine(job.Name() + " is waiting for the print agent to decide"));
  if (row.fate == Fate::HeldBack)
    expectedWaits.push_back(CupsInfoLine(job.Name() + " is held back by the print agent"));
  EXPECT_THAT(waitedFor, LinesAre(expectedWaits));
  EXPECT_EQ(ErrorLineCount(result.errors), std::string(row.level) == "error" ? 1u : 0u);
  // Whatever the service sends, the filter holds little more than the job.
  const long peakKiB = run.PeakKiB();
  std::cout << "zrk-filter at its peak: " << peakKiB << " KiB, the job " << job.data.size() / 1024 << " KiB\n";
  EXPECT_LT(peakKiB, static_cast<long>(job.data.size() / 1024) + peakBeyondTheJobKiB) << "KiB at the peak";

  switch (row.fate) {
    case Fate::PassesUnreported:
      ExpectPassedWhole(result);
      EXPECT_FALSE(Reported());
      break;
    case Fate::PassesReported:
      ExpectPassedWhole(result);
      ExpectReportedWithItsBackup();
      break;
    case Fate::HeldBack:
      ExpectHeldBack(result);
      ExpectReportedWithItsBackup();
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Service, ServiceFaultTest, ::testing::ValuesIn(serviceFaultCases), ZrkTest::RowName());

// The scheduler stops a held-back job's filter while it waits: it ends by that signal at once,
// not by the end of its wait, and the backup stays for the service.
struct StopSignal : Row {
  int signal;
};

class HoldBackSignalTest : public ::testing::TestWithParam<StopSignal> {};

TEST_P(HoldBackSignalTest, WaitEndsByTheSignalWithTheBackupLeft) {
  FilterJob job;
  job.data = SamplePdf() + RandomJobData(1 << 20);
  AgentStandIn agent;
  agent.SetAnswer(billingExistsApi, NotKnown());
  agent.SetAnswer(cupsJobApi, HoldBack());
  Child child(job.Spec());
  ASSERT_TRUE(child.WaitForErrors(DebugLine(child.Pid(), " Job canceled. Waiting for sigkill/sigterm signal"), 10s));

  const auto signalled = std::chrono::steady_clock::now();
  child.Signal(GetParam().signal);
  const ProcessResult result = child.Wait();
  const RunTrace traced(result);

  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s) << "the wait ends at once";
  EXPECT_EQ(result.signal, GetParam().signal);
  EXPECT_EQ(result.exitStatus, -1);
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_THAT(SpoolFiles(), ElementsAre("tmp-zrk-job-42"));
  EXPECT_EQ(Permissions(BackupPath("42")), 0660u);
  EXPECT_TRUE(ReadFile(BackupPath("42")) == job.data) << "the backup left for the service is not whole";
  EXPECT_EQ(ErrorLineCount(result.errors), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, HoldBackSignalTest,
                         ::testing::Values(StopSignal{"SIGTERM", SIGTERM}, StopSignal{"SIGKILL", SIGKILL}),
                         ZrkTest::RowName());

}  // namespace
