// The agent service client over real HTTP, against the stand-in service on 127.0.0.1:56564
// of the test's private network namespace.
#include <arpa/inet.h>
#include <dirent.h>
#include <gmock/gmock.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AgentStandIn.h"
#include "DocumentedNumbers.h"
#include "JobRecords.h"
#include "LogLines.h"
#include "ProductPrinters.h"
#include "RawService.h"
#include "RowName.h"

#include "common/Constants.h"
#include "common/IPC.h"
#include "common/Json.h"
#include "common/ServiceExchange.h"

namespace {

using AgentUnix::sCupsJob;
using ZrkTest::AgentStandIn;
using ZrkTest::Answer;
namespace IPC = AgentUnix::IPC;
namespace Documented = ZrkTest::Documented;

sCupsJob WorkedExample() { return ZrkTest::WorkedExampleRecord(); }

const std::string document = AgentUnix::Json::Serialize(WorkedExample());

std::string Debug(const std::string& message) { return ZrkTest::DebugLine(getpid(), message); }
std::string Error(const std::string& message) { return ZrkTest::ErrorLine(getpid(), message); }
int Code(httplib::Error error) { return static_cast<int>(error); }

// What one call did: its result as text, the text of a std::runtime_error it threw, and what
// it wrote on standard error.
struct Outcome {
  std::string result;
  std::string thrown;
  std::string log;
};

using Call = std::function<std::string()>;
Outcome Observe(const Call& call) {
  Outcome outcome;
  testing::internal::CaptureStderr();
  try {
    outcome.result = call();
  } catch (const std::runtime_error& error) {
    outcome.thrown = error.what();
  }
  outcome.log = testing::internal::GetCapturedStderr();
  return outcome;
}

std::string Text(bool value) { return value ? "true" : "false"; }

// Each of the six calls, with what must reach the service and the line logged before the request.
struct CallCase : ZrkTest::Row {
  Call call;
  std::string method;
  std::string path;
  std::string target;
  std::string body;
  std::string contentType;  // empty: none is sent
  std::string requestLine;
};

std::vector<CallCase> SixCalls() {
  return {
      {"BillingExists", [] { return Text(IPC::BillingExists("42")); }, "GET", "/api/v1/BillingExists",
       "/api/v1/BillingExists?jobId=42", "", "", Debug(" GET /api/v1/BillingExists?jobId=42")},
      {"BackendAction", [] { return IPC::BackendAction("42"); }, "GET", "/api/v1/BackendAction",
       "/api/v1/BackendAction?jobId=42", "", "", Debug(" GET /api/v1/BackendAction?jobId=42")},
      {"CupsJob", [] { return Text(IPC::CupsJob(WorkedExample())); }, "POST", "/api/v1/CupsJob", "/api/v1/CupsJob",
       document, "application/json", Debug(" POST /api/v1/CupsJob: " + document)},
      {"CancelJob",
       [] {
         IPC::CancelJob(WorkedExample());
         return std::string();
       },
       "POST", "/api/v1/CancelJob", "/api/v1/CancelJob", document, "application/json",
       Debug(" POST /api/v1/CancelJob: " + document)},
      {"EndCupsJob",
       [] {
         IPC::EndCupsJob("42", 0);
         return std::string();
       },
       "POST", "/api/v1/EndCupsJob", "/api/v1/EndCupsJob?jobId=42&exitCode=0", "", "",
       Debug(" POST /api/v1/EndCupsJob")},
      {"CupsChange",
       [] {
         IPC::CupsChange();
         return std::string();
       },
       "POST", "/api/v1/CupsChange", "/api/v1/CupsChange", "", "", Debug(" POST /api/v1/CupsChange")},
  };
}

// Client sockets of this process that are still connected to the service port.
int OpenConnectionsToService() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  while (const dirent* entry = readdir(folder)) {
    const int fd = std::atoi(entry->d_name);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (fd > 2 && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == 56564) {
      ++count;
    }
  }
  closedir(folder);
  return count;
}

class ServiceClient : public testing::Test {
 protected:
  void StartService() { service_ = std::make_unique<AgentStandIn>(); }
  AgentStandIn& Service() { return *service_; }

 private:
  std::unique_ptr<AgentStandIn> service_;
};

TEST_F(ServiceClient, EachCallSendsItsRequestAndLogsItFirst) {
  StartService();
  Service().SetAnswer("/api/v1/CupsJob", Answer::Json(R"({"Cancel":false})"));
  for (const auto& row : SixCalls()) {
    SCOPED_TRACE(row.name);
    const std::size_t before = Service().Requests().size();
    const Outcome outcome = Observe(row.call);
    const auto requests = Service().Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto& request = requests.back();
    EXPECT_EQ(request.method, row.method);
    EXPECT_EQ(request.target, row.target);
    EXPECT_EQ(request.path, row.path);
    EXPECT_EQ(request.body, row.body);
    // Every header is one the client means to send, once, with the value it means; the HTTP
    // library's own are among them, whichever version of it is installed.
    std::map<std::string, std::string> meant{
        {"Accept", "*/*"}, {"Accept-Encoding", "identity"}, {"Connection", "close"}, {"Host", "127.0.0.1:56564"}};
    if (row.method == "POST") meant.emplace("Content-Length", std::to_string(row.body.size()));
    if (!row.contentType.empty()) meant.emplace("Content-Type", row.contentType);
    std::map<std::string, std::string> sent;
    for (const auto& [name, value] : request.headers) {
      EXPECT_TRUE(sent.emplace(name, value).second) << name << " was sent twice";
    }
    // The library names itself, where its version does.
    const auto userAgent = sent.find("User-Agent");
    if (userAgent != sent.end()) {
      EXPECT_THAT(userAgent->second, testing::StartsWith("cpp-httplib/"));
      sent.erase(userAgent);
    }
    EXPECT_EQ(sent, meant);
    EXPECT_THAT(outcome.log, testing::StartsWith(row.requestLine));
    EXPECT_EQ(outcome.thrown, "");
  }
}

// The job document ends with its own line feed, so the request line is followed by an empty one.
TEST_F(ServiceClient, CupsJobLogsTheExchangeAndLetsTheJobGoOn) {
  StartService();
  Service().SetAnswer("/api/v1/CupsJob", Answer::Json(R"({"Cancel":false})"));
  const Outcome outcome = Observe([] { return Text(IPC::CupsJob(WorkedExample())); });
  EXPECT_EQ(outcome.result, "false");
  EXPECT_EQ(outcome.log, Debug(" POST /api/v1/CupsJob: " + document) + Debug(" CupsJob status: 200") +
                             Debug(R"( CupsJob Response: {"Cancel":false})"));
  EXPECT_THAT(outcome.log, testing::HasSubstr("\"}\n\n[ZRK][debug] "));
}

TEST_F(ServiceClient, BillingExistsIsTrueOnlyForStatus200) {
  StartService();
  for (const int status : {200, 201, 204, 302, 404, 500, 503}) {
    Service().SetAnswer("/api/v1/BillingExists", Answer::Status(status, "ignored"));
    const Outcome outcome = Observe([] { return Text(IPC::BillingExists("42")); });
    EXPECT_EQ(outcome.result, Text(status == 200)) << status;
    EXPECT_EQ(outcome.thrown, "") << status;
    EXPECT_EQ(outcome.log, Debug(" GET /api/v1/BillingExists?jobId=42")) << status;
  }
}

TEST_F(ServiceClient, BackendActionReturnsTheBodyOfStatus200AndFailsOtherwise) {
  StartService();
  struct Row {
    int status;
    std::string body;
    std::string result;
    std::string thrown;
  };
  const std::vector<Row> rows{{200, "abc", "abc", ""},
                              {200, "", "", ""},
                              {200, "{\"not\": \"parsed\"}\n", "{\"not\": \"parsed\"}\n", ""},
                              {404, "abc", "", "BackendAction error: 0"},
                              {500, "", "", "BackendAction error: 0"},
                              {204, "", "", "BackendAction error: 0"},
                              {201, "abc", "", "BackendAction error: 0"}};
  for (const auto& row : rows) {
    Service().SetAnswer("/api/v1/BackendAction", Answer::Status(row.status, row.body));
    const Outcome outcome = Observe([] { return IPC::BackendAction("42"); });
    EXPECT_EQ(outcome.result, row.result) << row.status;
    EXPECT_EQ(outcome.thrown, row.thrown) << row.status;
    EXPECT_EQ(outcome.log, Debug(" GET /api/v1/BackendAction?jobId=42")) << row.status;
  }
}

TEST_F(ServiceClient, CupsJobHoldsTheJobBackForEveryOtherStatus) {
  StartService();
  for (const int status : {201, 204, 302, 400, 404, 500}) {
    Service().SetAnswer("/api/v1/CupsJob", Answer::Status(status, R"({"Cancel":false})"));
    const Outcome outcome = Observe([] { return Text(IPC::CupsJob(WorkedExample())); });
    EXPECT_EQ(outcome.result, "true") << status;
    EXPECT_EQ(outcome.log,
              Debug(" POST /api/v1/CupsJob: " + document) + Debug(" CupsJob status: " + std::to_string(status)));
  }
}

TEST_F(ServiceClient, CallsThatDoNotReadTheAnswerIgnoreItsStatus) {
  StartService();
  for (const int status : {200, 404, 500}) {
    for (const char* path : {"/api/v1/CancelJob", "/api/v1/EndCupsJob", "/api/v1/CupsChange"}) {
      Service().SetAnswer(path, Answer::Status(status, "{\"Cancel\":true}"));
    }
    EXPECT_EQ(Observe([] {
                IPC::CancelJob(WorkedExample());
                return std::string();
              }).log,
              Debug(" POST /api/v1/CancelJob: " + document));
    EXPECT_EQ(Observe([] {
                IPC::EndCupsJob("42", 1);
                return std::string();
              }).log,
              Debug(" POST /api/v1/EndCupsJob"));
    EXPECT_EQ(Observe([] {
                IPC::CupsChange();
                return std::string();
              }).log,
              Debug(" POST /api/v1/CupsChange"));
  }
}

// The ways in which no answer comes, and the error code the HTTP library gives for each.
struct NoAnswerCase : ZrkTest::Row {
  bool listening;
  Answer answer;
  httplib::Error error;
};

class NoAnswer : public ServiceClient, public testing::WithParamInterface<NoAnswerCase> {};

TEST_P(NoAnswer, EachCallReportsItAsItsOwnFailure) {
  const auto& kind = GetParam();
  if (kind.listening) {
    StartService();
    for (const auto& row : SixCalls()) Service().SetAnswer(row.path, kind.answer);
  }
  const std::string code = std::to_string(Code(kind.error));
  for (const auto& row : SixCalls()) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Observe(row.call);
    const std::string call = row.name;
    if (call == "BillingExists" || call == "BackendAction") {
      EXPECT_EQ(outcome.thrown, call + " error: " + code);
      EXPECT_EQ(outcome.log, row.requestLine);
    } else if (call == "CupsJob") {
      EXPECT_EQ(outcome.thrown, "");
      EXPECT_EQ(outcome.result, "false") << "the job goes on";
      EXPECT_EQ(outcome.log, row.requestLine + Error(" CupsJob error: " + code));
    } else {
      EXPECT_EQ(outcome.thrown, "");
      EXPECT_EQ(outcome.log, row.requestLine);
    }
    if (kind.listening) {
      EXPECT_EQ(Service().RequestsTo(row.path).size(), 1u) << "nothing is retried";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NoAnswer,
    testing::Values(NoAnswerCase{"NotListening", false, Answer(), httplib::Error::Connection},
                    NoAnswerCase{"ClosedUnanswered", true, Answer::CloseConnection(), httplib::Error::Read},
                    NoAnswerCase{"NotHttp", true, Answer::Raw("hello, this is no HTTP\r\n\r\n"), httplib::Error::Read},
                    NoAnswerCase{"NoStatusCode", true, Answer::Raw("HTTP/1.1 OK\r\n\r\n"), httplib::Error::Read},
                    NoAnswerCase{"HeadCutShort", true, Answer::Raw("HTTP/1.1 200 OK\r\nContent-Len"),
                                 httplib::Error::Read}),
    ZrkTest::RowName());

std::string ManyHeaderLines(std::size_t count, std::size_t length = 0) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += "X-Note: " + std::to_string(i) + std::string(length, 'a') + "\r\n";
  return lines;
}

// Header lines of nearly the line bound each, as many as take the head beyond its bound.
std::string LongHeaderLinesBeyondTheHeadBound() {
  const std::size_t length = Documented::answerLineLimit - 100;
  return ManyHeaderLines(Documented::answerHeadLimit / length + 1, length);
}

// A body twice the whole answer's bound, by its length.
std::string LongBody() {
  const std::size_t length = 2 * Documented::answerSizeLimit;
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" + std::string(length, ' ');
}

// A chunked body beyond the whole answer's bound, in chunks of 4 KiB.
std::string ChunkedBeyondTheBounds() {
  std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  while (answer.size() <= Documented::answerSizeLimit + 100000) answer += "1000\r\n" + std::string(4096, 'x') + "\r\n";
  return answer + "0\r\n\r\n";
}

// A status-200 answer with a head or a body beyond the bounds, or a body cut short. A head beyond
// the bounds is an answer that cannot be read: the known-job question says no (the job gets
// reported), the job report holds the job back and names the bound. The body counts only where
// it is read: the calls that read only the status take it once the head is in, whatever follows
// (the known-job question says yes); the job report takes a body cut short as no answer and one
// beyond the bounds as one that cannot be read. The backend action fails on all of them, and the
// calls that read nothing return.
struct BoundCase : ZrkTest::Row {
  std::string answer;
  std::string known;         // what BillingExists answers
  std::string cupsJobError;  // what CupsJob logs
  bool cupsJobHoldsBack = true;
};

class AnswerBounds : public ServiceClient, public testing::WithParamInterface<BoundCase> {};

TEST_P(AnswerBounds, EachCallTakesTheAnswerAsFarAsItReadsIt) {
  const auto& kind = GetParam();
  StartService();
  for (const auto& row : SixCalls()) Service().SetAnswer(row.path, Answer::Raw(kind.answer));
  for (const auto& row : SixCalls()) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Observe(row.call);
    const std::string call = row.name;
    if (call == "BillingExists") {
      EXPECT_EQ(outcome.thrown, "");
      EXPECT_EQ(outcome.result, kind.known);
      EXPECT_EQ(outcome.log, row.requestLine);
    } else if (call == "BackendAction") {
      EXPECT_EQ(outcome.thrown, "BackendAction error: " + std::to_string(Code(httplib::Error::Read)));
      EXPECT_EQ(outcome.log, row.requestLine);
    } else if (call == "CupsJob") {
      EXPECT_EQ(outcome.result, kind.cupsJobHoldsBack ? "true" : "false");
      EXPECT_EQ(outcome.log, row.requestLine + Error(" CupsJob error: " + kind.cupsJobError));
    } else {
      EXPECT_EQ(outcome.thrown, "");
      EXPECT_EQ(outcome.log, row.requestLine);
    }
    EXPECT_EQ(Service().RequestsTo(row.path).size(), 1u) << "nothing is retried";
  }
}

using Documented::lineBound;
using Documented::sizeBound;

INSTANTIATE_TEST_SUITE_P(
    Bounds, AnswerBounds,
    testing::Values(
        BoundCase{"LongStatusLine", "HTTP/1.1 200 " + std::string(45000, 'x') + "\r\n\r\n", "false", lineBound},
        BoundCase{"LongHeaderLine",
                  "HTTP/1.1 200 OK\r\nX-Note: " + std::string(Documented::answerLineLimit, 'a') + "\r\n\r\n", "false",
                  lineBound},
        BoundCase{"TooManyHeaderLines",
                  "HTTP/1.1 200 OK\r\n" + ManyHeaderLines(Documented::answerHeaderLinesLimit + 1) + "\r\n", "false",
                  Documented::headerLinesBound},
        BoundCase{"LongHead", "HTTP/1.1 200 OK\r\n" + LongHeaderLinesBeyondTheHeadBound() + "\r\n", "false",
                  Documented::headBound},
        BoundCase{"BodyCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"Cancel\":false}", "true",
                  std::to_string(Code(httplib::Error::Read)), false},
        BoundCase{"LongBody", LongBody(), "true", sizeBound},
        BoundCase{"LongChunkedBody", ChunkedBeyondTheBounds(), "true", sizeBound}),
    ZrkTest::RowName());

// Answers that use the rarer parts of HTTP/1.1, and heads that break its rules, as every call
// reads them whichever version of the HTTP library is installed: interim answers before the
// final one are skipped, a chunked body's trailer is read and skipped, a line ending in a bare line
// feed and a folded line are read as HTTP/1.1 allows; Content-Length values that differ make the
// answer one that cannot be read where its body is read, and a line that is no header line makes
// it one on every call.
struct ReadAlikeCase : ZrkTest::Row {
  std::string answer;  // to every call
  std::string known;   // what BillingExists answers
  std::string held;    // what CupsJob answers: whether the job is held back
  std::string logged;  // what CupsJob logs after its request line
  bool changeTold;     // whether CupsChange counts the change as told
};

class AnswersReadAlike : public ServiceClient, public testing::WithParamInterface<ReadAlikeCase> {};

TEST_P(AnswersReadAlike, OnEveryCall) {
  const auto& row = GetParam();
  StartService();
  for (const auto& call : SixCalls()) Service().SetAnswer(call.path, Answer::Raw(row.answer));

  const Outcome known = Observe([] { return Text(IPC::BillingExists("42")); });
  EXPECT_EQ(known.result, row.known);
  EXPECT_EQ(known.thrown, "");
  const Outcome report = Observe([] { return Text(IPC::CupsJob(WorkedExample())); });
  EXPECT_EQ(report.result, row.held);
  EXPECT_EQ(report.log, Debug(" POST /api/v1/CupsJob: " + document) + row.logged);
  testing::internal::CaptureStderr();
  const IPC::ExchangeResult change = IPC::CupsChange();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(change.kind,
            row.changeTold ? IPC::ExchangeResult::Kind::Answered : IPC::ExchangeResult::Kind::BeyondBounds);
}

const std::string goOn = R"({"Cancel":false})";
const std::string goOnFramed = "Content-Type: application/json\r\nContent-Length: 16\r\n\r\n" + goOn;
// Bytes after the body that its length leaves out: read only when the length is not.
const std::string pastTheLength = "(past the length)";
const std::string holdBackFramed = "Content-Length: 15\r\n\r\n{\"Cancel\":true}";
std::string Decided(const std::string& body) {
  return Debug(" CupsJob status: 200") + Debug(" CupsJob Response: " + body);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswersReadAlike,
    testing::Values(
        ReadAlikeCase{"ProcessingFirst", "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\n" + goOnFramed, "true",
                      "false", Decided(goOn), true},
        ReadAlikeCase{
            "EarlyHintsFirst",
            "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\nHTTP/1.1 200 OK\r\n" + goOnFramed,
            "true", "false", Decided(goOn), true},
        ReadAlikeCase{"ContinueWithAHeaderLineFirst",
                      "HTTP/1.1 100 Continue\r\nX-Note: a\r\n\r\nHTTP/1.1 200 OK\r\n" + holdBackFramed, "true", "true",
                      Decided(R"({"Cancel":true})"), true},
        ReadAlikeCase{
            "ChunkedWithATrailer",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + goOn + "\r\n0\r\nX-Checksum: 1\r\n\r\n",
            "true", "false", Decided(goOn), true},
        ReadAlikeCase{"FoldedLength", "HTTP/1.1 200 OK\r\nContent-Length:\r\n 16\r\n\r\n" + goOn + pastTheLength,
                      "true", "false", Decided(goOn), true},
        ReadAlikeCase{"HeaderLineEndingInABareLineFeed",
                      "HTTP/1.1 200 OK\r\nContent-Length: 16\n\r\n" + goOn + pastTheLength, "true", "false",
                      Decided(goOn), true},
        ReadAlikeCase{"TwoEqualLengths", "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n" + goOnFramed, "true", "false",
                      Decided(goOn), true},
        ReadAlikeCase{"TwoDifferentLengths", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n" + goOnFramed, "true", "true",
                      Error(" CupsJob error: answer head with Content-Length values that differ"), true},
        ReadAlikeCase{"LineThatIsNoHeaderLine", "HTTP/1.1 200 OK\r\nContent-Length 16\r\n\r\n" + goOn, "false", "true",
                      Error(" CupsJob error: answer head with a line that is no header line"), false}),
    ZrkTest::RowName());

// The service's "Cancel" member in a status-200 answer decides; anything unreadable holds back,
// and the reader's own complaint is logged.
struct CancelCase : ZrkTest::Row {
  std::string body;
  bool holdBack;
  std::string complaint;  // empty when the answer can be read
};

// The reader's complaints: a member whose value is no truth value, and no top-level member.
const std::string notABool = "conversion of data to type \"b\" failed";
const std::string noCancel = "No such node (Cancel)";

class CancelMember : public ServiceClient, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelMember, DecidesTheJob) {
  const auto& row = GetParam();
  StartService();
  Service().SetAnswer("/api/v1/CupsJob", Answer::Json(row.body));
  const Outcome outcome = Observe([] { return Text(IPC::CupsJob(WorkedExample())); });
  EXPECT_EQ(outcome.result, Text(row.holdBack));
  std::string expected = Debug(" POST /api/v1/CupsJob: " + document) + Debug(" CupsJob status: 200") +
                         Debug(" CupsJob Response: " + row.body);
  if (!row.complaint.empty()) expected += Error(" CupsJob error: " + row.complaint);
  EXPECT_EQ(outcome.log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CancelMember,
    testing::Values(CancelCase{"False", R"({"Cancel":false})", false, ""},
                    CancelCase{"True", R"({"Cancel":true})", true, ""},
                    CancelCase{"FalseAsText", R"({"Cancel":"false"})", false, ""},
                    CancelCase{"TrueAsText", R"({"Cancel":"true"})", true, ""},
                    CancelCase{"Zero", R"({"Cancel":0})", false, ""}, CancelCase{"One", R"({"Cancel":1})", true, ""},
                    CancelCase{"AmongOthersWithSpaces", "{ \"Job\" : 42 ,\n \"Cancel\" : false }", false, ""},
                    CancelCase{"Yes", R"({"Cancel":"yes"})", true, notABool},
                    CancelCase{"Two", R"({"Cancel":2})", true, notABool},
                    CancelCase{"Null", R"({"Cancel":null})", true, notABool},
                    CancelCase{"Object", R"({"Cancel":{"Cancel":false}})", true, notABool},
                    CancelCase{"OtherCase", R"({"cancel":false})", true, noCancel},
                    CancelCase{"NestedOnly", R"({"Result":{"Cancel":false}})", true, noCancel},
                    CancelCase{"Empty", "", true, "<unspecified file>(1): expected value"},
                    CancelCase{"NotJson", "Cancel=false", true, "<unspecified file>(1): expected value"},
                    CancelCase{"Truncated", R"({"Cancel":false)", true, "<unspecified file>(1): expected '}' or ','"}),
    ZrkTest::RowName());

// Every exchange ends at its deadline, however slowly the service sends what is read: each byte
// comes within the read timeout, the whole answer never does. The calls take their times from
// the product's constants (Documented::serviceReadTimeout and serviceDeadline, the job report's
// longer ones); the exchange here has 2 s and 4 s. A body that is not read does not count.
struct DripCase : ZrkTest::Row {
  std::string head;  // sent at once; then a byte every 400 ms
  bool readBody;
  bool answered;  // the status stands; otherwise the deadline ends the exchange
};

class DrippingAnswer : public testing::TestWithParam<DripCase> {};

TEST_P(DrippingAnswer, EndsAtTheDeadlineWhereItIsRead) {
  const DripCase& row = GetParam();
  const ZrkTest::RawService service({ZrkTest::RawService::Dripping(row.head, "a", std::chrono::milliseconds(400))});
  IPC::ServiceRequest request;
  request.target = "/api/v1/BillingExists?jobId=42";
  request.readTimeoutSeconds = 2;
  request.deadlineSeconds = 4;
  request.readBody = row.readBody;

  const auto start = std::chrono::steady_clock::now();
  const IPC::ExchangeResult result = IPC::Exchange(request, "127.0.0.1", 56564);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (row.answered) {
    EXPECT_EQ(result.kind, IPC::ExchangeResult::Kind::Answered);
    EXPECT_EQ(result.status, 200);
    EXPECT_LT(took, 1.0);
  } else {
    EXPECT_EQ(result.kind, IPC::ExchangeResult::Kind::NoAnswer);
    EXPECT_EQ(result.cause, "did not finish its answer within 4 s");
    EXPECT_GE(took, 3.9);
    EXPECT_LT(took, 6.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drips, DrippingAnswer,
    testing::Values(DripCase{"HeadOfAStatusAnswer", "HTTP/1.1 200 OK\r\nX-Note: ", false, false},
                    DripCase{"HeadOfABodyAnswer", "HTTP/1.1 200 OK\r\nX-Note: ", true, false},
                    DripCase{"BodyOfAStatusAnswer", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", false, true},
                    DripCase{"BodyOfABodyAnswer", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", true, false}),
    ZrkTest::RowName());

// The administrator's lines name the service by the host and port of its URL, where the client
// connects (the Host header of every request above).
TEST(ServiceClientMessages, NameTheServiceByTheHostAndPortOfItsUrl) {
  const std::string url = AgentUnix::Constants::serviceHttpUrl;
  const std::string hostAndPort = url.substr(url.find("://") + 3);
  testing::internal::CaptureStderr();
  const IPC::KnownJobAnswer answer = IPC::AskBillingExists("42");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer.kind, IPC::KnownJobAnswer::Kind::NoAnswer);
  EXPECT_EQ(answer.failure, "the print agent service at " + hostAndPort + " refused the connection");
}

// Job ids that are not plain digits arrive as one percent-encoded query component.
struct JobIdCase : ZrkTest::Row {
  std::string jobId;
  std::string component;
};

class JobIdInTarget : public ServiceClient, public testing::WithParamInterface<JobIdCase> {};

TEST_P(JobIdInTarget, ArrivesAsOneQueryComponent) {
  const auto& row = GetParam();
  StartService();
  const std::string billing = "/api/v1/BillingExists?jobId=" + row.component;
  const std::string action = "/api/v1/BackendAction?jobId=" + row.component;
  EXPECT_EQ(Observe([&] { return Text(IPC::BillingExists(row.jobId)); }).log, Debug(" GET " + billing));
  EXPECT_EQ(Observe([&] { return IPC::BackendAction(row.jobId); }).log, Debug(" GET " + action));
  EXPECT_EQ(Observe([&] {
              IPC::EndCupsJob(row.jobId, -1);
              return std::string();
            }).log,
            Debug(" POST /api/v1/EndCupsJob"));

  const auto requests = Service().Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, billing);
  EXPECT_EQ(requests[1].target, action);
  EXPECT_EQ(requests[2].target, "/api/v1/EndCupsJob?jobId=" + row.component + "&exitCode=-1");
  EXPECT_EQ(requests[0].path, "/api/v1/BillingExists");
  EXPECT_EQ(requests[1].path, "/api/v1/BackendAction");
  EXPECT_EQ(requests[2].path, "/api/v1/EndCupsJob");
  using Params = std::multimap<std::string, std::string>;
  EXPECT_EQ(requests[0].params, (Params{{"jobId", row.jobId}}));
  EXPECT_EQ(requests[1].params, (Params{{"jobId", row.jobId}}));
  EXPECT_EQ(requests[2].params, (Params{{"exitCode", "-1"}, {"jobId", row.jobId}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, JobIdInTarget,
    testing::Values(JobIdCase{"Digits", "42", "42"}, JobIdCase{"Unreserved", "Az09-._~", "Az09-._~"},
                    JobIdCase{"Blank", "4 2", "4%202"}, JobIdCase{"Ampersand", "4&exitCode=9", "4%26exitCode%3D9"},
                    JobIdCase{"Hash", "4#frag", "4%23frag"}, JobIdCase{"Equals", "a=b", "a%3Db"},
                    JobIdCase{"Percent", "100%", "100%25"}, JobIdCase{"PercentEscape", "%41", "%2541"},
                    JobIdCase{"EncodedBlank", "%20", "%2520"}, JobIdCase{"Slashes", "../x/y", "..%2Fx%2Fy"},
                    JobIdCase{"Plus", "1+1", "1%2B1"}, JobIdCase{"Question", "?q", "%3Fq"},
                    JobIdCase{"Utf8AndHighByte", "\xC3\xA9\xFF", "%C3%A9%FF"},
                    JobIdCase{"LineBreak", "1\r\nX-Injected: 1", "1%0D%0AX-Injected%3A%201"},
                    JobIdCase{"Empty", "", ""}),
    ZrkTest::RowName());

TEST_F(ServiceClient, EndCupsJobWritesTheExitCodeInDecimal) {
  StartService();
  for (const int exitCode : {0, -1, 22, INT_MIN, INT_MAX}) {
    Observe([exitCode] {
      IPC::EndCupsJob("42", exitCode);
      return std::string();
    });
    EXPECT_EQ(Service().Requests().back().target, "/api/v1/EndCupsJob?jobId=42&exitCode=" + std::to_string(exitCode));
  }
}

// Every call comes on a connection of its own and has closed it by the time it returns.
TEST_F(ServiceClient, EachCallOpensAndClosesItsOwnConnection) {
  StartService();
  Service().SetAnswer("/api/v1/CupsJob", Answer::Json(R"({"Cancel":false})"));
  std::vector<int> openWhileAnswering;
  Service().OnRequest(
      [&](const ZrkTest::ReceivedRequest&) { openWhileAnswering.push_back(OpenConnectionsToService()); });
  const auto calls = SixCalls();
  for (int round = 0; round < 2; ++round) {
    for (const auto& row : calls) {
      Observe(row.call);
      EXPECT_EQ(OpenConnectionsToService(), 0) << row.name << " left its connection open";
    }
  }
  EXPECT_THAT(openWhileAnswering, testing::Each(1)) << "one connection, and it is seen while open";
  std::set<int> ports;
  for (const auto& request : Service().Requests()) ports.insert(request.remotePort);
  EXPECT_EQ(ports.size(), 2 * calls.size());
  EXPECT_EQ(ports.count(0), 0u);
}

// The stand-in these tests talk to: a request counts as received only once the hook that looks at
// it is done, so a test that waits for the request can end what the hook looks at.
TEST_F(ServiceClient, StandInCountsARequestOnceItsHookIsDone) {
  StartService();
  std::atomic<bool> hookDone{false};
  Service().OnRequest([&hookDone](const ZrkTest::ReceivedRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    hookDone = true;
  });
  std::thread call([] { Observe([] { return Text(IPC::BillingExists("42")); }); });

  const bool received = Service().WaitForRequests("/api/v1/BillingExists", 1);
  const bool doneBefore = hookDone;
  call.join();

  EXPECT_TRUE(received);
  EXPECT_TRUE(doneBefore) << "the request was seen while its hook still ran";
}

}  // namespace
