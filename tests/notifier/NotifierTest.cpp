// zrk-notifier run as the scheduler runs it, fed with event notifications encoded by libcups,
// and reporting to the stand-in agent service on 127.0.0.1:56564.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "AgentStandIn.h"
#include "Files.h"
#include "FilledFifo.h"
#include "Notifications.h"
#include "NotifierRun.h"
#include "ProductConstants.h"
#include "RawService.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SelectedLocale.h"

namespace ZrkTest {
namespace {

using namespace std::chrono_literals;

// The input is complete before the run starts, so the notifier meets its end after the last
// message and is expected to log ReadingEnded. The time limit keeps a notifier that hangs from
// holding up the tests.
ProcessResult RunWithInput(const std::string& input,
                           const std::vector<std::string>& arguments = subscriptionArguments) {
  ProcessSpec spec = NotifierSpec(arguments);
  spec.input = input;
  return ZrkTest::Run(spec, 20s);
}

// Reading ended, the program with status 0, and standard error holds exactly the expected lines.
void ExpectEndedCleanly(const ProcessResult& run, const NotifierLog& log) {
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "");
  // The whole text is compared, so an extra, missing or reordered line fails as well. The log must
  // be built with the pid of this same run.
  EXPECT_EQ(run.errors, log.Text());
}

// Every request the stand-in saw was a change report.
void ExpectChangeReports(const AgentStandIn& service, std::size_t count) {
  const auto requests = service.Requests();
  // A wrong count does not stop the check: the requests that did arrive are still looked at, which
  // helps to tell what went wrong.
  EXPECT_EQ(requests.size(), count);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, cupsChangeApi);
    EXPECT_EQ(request.body, "");
  }
}

// A table of cases, each case with the stand-in service up.
template <typename Row>
class WithService : public testing::TestWithParam<Row> {
 protected:
  // GoogleTest builds a new fixture for every row, so the service is up before the notifier starts
  // and its count of requests begins at zero.
  AgentStandIn service;
};

// --- The event name decides: one report for a printer change, none for anything else. ---

struct NamedEvent : Row {
  // Must hold at least one value, since the test calls front() on it. An empty string counts as a
  // value.
  std::vector<std::string> values;  // of "notify-subscribed-event"; the first one is the name
  bool reported;
};

using NamedEventTest = WithService<NamedEvent>;

TEST_P(NamedEventTest, ReportsOnlyPrinterChanges) {
  const NamedEvent& row = GetParam();
  // The tag and the sequence number keep their defaults, a keyword and 1, so the rows differ in
  // their values alone.
  const ProcessResult run = RunWithInput(Notification{row.values}.Bytes());
  const RunTrace traced(run);

  NotifierLog expected(run.pid);
  // The event is logged whether or not it is reported. For "job-created" the log is the start, the
  // received event and the end of reading, with no POST line and no request.
  expected.Start().Received(row.values.front());
  if (row.reported) expected.Reported();
  ExpectEndedCleanly(run, expected.ReadingEnded());
  ExpectChangeReports(service, row.reported ? 1 : 0);
}

// A name counts as a printer change when it contains one of the three words, in upper or lower
// case and with its hyphen. "zrk-printer-added-event" is therefore reported, while
// "printer-state-changed" is not, although it begins with "printer-". Two words in one name still
// give one report, and a change in the second value gives none. The empty name is a name all the
// same: it has its received line, unlike a message without the attribute.
INSTANTIATE_TEST_SUITE_P(Events, NamedEventTest,
                         testing::Values(NamedEvent{"Added", {"printer-added"}, true},
                                         NamedEvent{"Modified", {"printer-modified"}, true},
                                         NamedEvent{"Deleted", {"printer-deleted"}, true},
                                         NamedEvent{"AddedUpperCase", {"PRINTER-ADDED"}, true},
                                         NamedEvent{"ModifiedMixedCase", {"Printer-Modified"}, true},
                                         NamedEvent{"DeletedAlternatingCase", {"pRiNtEr-DeLeTeD"}, true},
                                         NamedEvent{"AddedInsideLongerName", {"zrk-printer-added-event"}, true},
                                         NamedEvent{"ModifiedAtTheEnd", {"event:PRINTER-MODIFIED"}, true},
                                         NamedEvent{"DeletedAtTheStart", {"printer-deleted.2"}, true},
                                         NamedEvent{"TwoWordsOneReport", {"printer-added,printer-deleted"}, true},
                                         NamedEvent{"FirstValueIsAChange", {"printer-added", "job-created"}, true},
                                         NamedEvent{"FirstValueIsNoChange", {"job-created", "printer-added"}, false},
                                         NamedEvent{"JobCreated", {"job-created"}, false},
                                         NamedEvent{"JobCompleted", {"job-completed"}, false},
                                         NamedEvent{"PrinterStateChanged", {"printer-state-changed"}, false},
                                         NamedEvent{"PrinterConfigChanged", {"printer-config-changed"}, false},
                                         NamedEvent{"ServerRestarted", {"server-restarted"}, false},
                                         NamedEvent{"UnderscoreForHyphen", {"printer_added"}, false},
                                         NamedEvent{"BlankForHyphen", {"printer modified"}, false},
                                         NamedEvent{"HyphenLeftOut", {"printerdeleted"}, false},
                                         NamedEvent{"EmptyName", {""}, false}),
                         ZrkTest::RowName());

// --- A message that names no event is passed over without a word; the next one counts. ---

struct UnnamedMessage : Row {
  Notification message;
};

using UnnamedMessageTest = WithService<UnnamedMessage>;

TEST_P(UnnamedMessageTest, IsSkippedAndTheNextIsHandled) {
  // The second message shows that the stream is still in step: had the first one ended the
  // reading, or been read too far, "printer-deleted" would be missing from the log.
  const ProcessResult run = RunWithInput(GetParam().message.Bytes() + Event("printer-deleted", 2).Bytes());
  const RunTrace traced(run);

  ExpectEndedCleanly(run, NotifierLog(run.pid).Start().Handled("printer-deleted").ReadingEnded());
  ExpectChangeReports(service, 1);
}

// The inner braces of the first row make an empty list, which replaces the default "printer-added"
// and so leaves the attribute out. The other rows carry a name that would be reported as a
// keyword; the value tag alone makes them name no event.
INSTANTIATE_TEST_SUITE_P(Messages, UnnamedMessageTest,
                         testing::Values(UnnamedMessage{"NoEventAttribute", Notification{{}}},
                                         UnnamedMessage{"EventAsName", Notification{{"printer-added"}, IPP_TAG_NAME}},
                                         UnnamedMessage{"EventAsText", Notification{{"printer-added"}, IPP_TAG_TEXT}},
                                         UnnamedMessage{"EventAsUri", Notification{{"printer-added"}, IPP_TAG_URI}}),
                         ZrkTest::RowName());

// --- Events in sequence. ---

TEST(NotifierSequence, TwoIdenticalEventsGiveTwoReports) {
  AgentStandIn service;
  // The two messages differ in their sequence numbers and request IDs but not in their event, so a
  // notifier that dropped a repeated name would fail here.
  const ProcessResult run = RunWithInput(Event("printer-modified", 1).Bytes() + Event("printer-modified", 2).Bytes());
  const RunTrace traced(run);

  ExpectEndedCleanly(
      run, NotifierLog(run.pid).Start().Handled("printer-modified").Handled("printer-modified").ReadingEnded());
  ExpectChangeReports(service, 2);
}

// A job event between two printer changes must neither be reported nor keep the later change from
// being reported: three events, two requests. The log keeps the name as it was sent, here in
// capitals.
TEST(NotifierSequence, EachEventIsJudgedOnItsOwn) {
  AgentStandIn service;
  const ProcessResult run = RunWithInput(Event("printer-added", 1).Bytes() + Event("job-completed", 2).Bytes() +
                                         Event("PRINTER-DELETED", 3).Bytes());
  const RunTrace traced(run);

  ExpectEndedCleanly(run, NotifierLog(run.pid)
                              .Start()
                              .Handled("printer-added")
                              .Received("job-completed")
                              .Handled("PRINTER-DELETED")
                              .ReadingEnded());
  ExpectChangeReports(service, 2);
}

// The scheduler's end of standard error can go away while the notifier runs (the scheduler
// stops); the log lines then fail, and the printer changes still read must reach the service.
TEST(NotifierErrorsGone, EventsStillReachTheService) {
  // Declared before the run, so that the service already listens when the first report comes.
  AgentStandIn service;
  ProcessSpec spec = NotifierSpec();
  spec.input = Event("printer-added", 1).Bytes() + Event("printer-deleted", 2).Bytes();
  spec.closeErrorsAtOnce = true;
  const ProcessResult run = ZrkTest::Run(spec, 20s);
  const RunTrace traced(run);

  // Writing to a pipe that nobody reads raises SIGPIPE, which by default ends a process. A
  // notifier killed that way would show its signal here and would leave reports unsent.
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 0);
  ExpectChangeReports(service, 2);
}

// The client deals with an unreachable service itself, so no failure reaches the notifier's
// handler: there is no error line, the administrator is told of each change the service missed,
// the loop goes on with the next event, and the end of the input with a change still owed is the
// last line. NotifierOwedChangeTest has the service coming back.
TEST(NotifierServiceDown, EventsAreStillReadOneAfterAnother) {
  const ProcessResult run = RunWithInput(Event("printer-added", 1).Bytes() + Event("printer-deleted", 2).Bytes());
  const RunTrace traced(run);

  ExpectEndedCleanly(run, NotifierLog(run.pid)
                              .Start()
                              .Handled("printer-added")
                              .NotPassedOn("printer-added", "refused the connection")
                              .Handled("printer-deleted")
                              .NotPassedOn("printer-deleted", "refused the connection")
                              .ReadingEnded()
                              .EndsWithChangesOwed("refused the connection"));
}

// --- The end of reading. ---

struct EndOfInput : Row {
  std::string input;
};

using EndOfInputTest = WithService<EndOfInput>;

// Whatever the input is, the ending is the same: one line for the end of reading and status 0.
// Input that cannot be read is no failure of the program.
TEST_P(EndOfInputTest, EndsWithItsLineAndStatusZero) {
  const ProcessResult run = RunWithInput(GetParam().input);
  const RunTrace traced(run);

  ExpectEndedCleanly(run, NotifierLog(run.pid).Start().ReadingEnded());
  ExpectChangeReports(service, 0);
}

// An IPP message starts with eight bytes: two for the version, two for the operation or status
// code and four for the request ID. HeaderOnly stops right after them, and OneByte is the major
// version 2 by itself. The two texts contain "printer-added", which must not be found in bytes
// that are no message.
INSTANTIATE_TEST_SUITE_P(Inputs, EndOfInputTest,
                         testing::Values(EndOfInput{"Empty", ""},
                                         EndOfInput{"PlainText", "printer-added\nthis is no IPP message\n"},
                                         EndOfInput{"JsonText", "{\"event\":\"printer-added\"}"},
                                         EndOfInput{"OneByte", std::string(1, '\x02')},
                                         EndOfInput{"HeaderOnly", Event("printer-added").Bytes().substr(0, 8)}),
                         ZrkTest::RowName());

// A message that ends before its end tag is never handed on, wherever it is cut; the whole
// message before it still is.
TEST(NotifierCutStream, APartialMessageIsNeverHandled) {
  // One service stays up for all the runs of the loop, so its requests add up from one cut to the
  // next.
  AgentStandIn service;
  const std::string whole = Event("printer-added", 1).Bytes();
  const std::string cut = Event("printer-deleted", 2).Bytes();
  // Starts with nothing of the second message and stops one byte short of the whole. No document
  // data follows the attributes, so the byte missing from the longest cut is the end tag itself.
  for (std::size_t length = 0; length < cut.size(); ++length) {
    SCOPED_TRACE("cut after " + std::to_string(length) + " of " + std::to_string(cut.size()) + " bytes");
    const ProcessResult run = RunWithInput(whole + cut.substr(0, length));
    const RunTrace traced(run);

    ExpectEndedCleanly(run, NotifierLog(run.pid).Start().Handled("printer-added").ReadingEnded());
    // Each run adds one report, that of the whole message. After the cut at length 0 there is 1
    // request, after the cut at length 5 there are 6; a partial message that was reported would
    // push the count above this.
    EXPECT_EQ(service.RequestsTo(cupsChangeApi).size(), length + 1);
  }
}

// --- Bytes that are no IPP at all, with and without a valid message header in front. ---

struct RandomStream : Row {
  // Fixes the bytes of the row, so that a failure can be repeated with the same stream.
  unsigned seed;
  std::size_t size;
  bool validHeader;
};

using RandomStreamTest = WithService<RandomStream>;

std::string RandomBytes(unsigned seed, std::size_t size) {
  std::mt19937 generator(seed);
  // Draws int values because the standard does not allow a character type for this distribution; 0
  // to 255 covers every value of a byte.
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(byte(generator));
  return bytes;
}

TEST_P(RandomStreamTest, EndsReadingWithoutCrashOrHang) {
  const RandomStream& row = GetParam();
  // The eight header bytes take the reader past the version and the request ID, so that the random
  // bytes are read as tags, lengths and values. Without them the random bytes stand in the place
  // of the header itself.
  const std::string header = row.validHeader ? Event("printer-added").Bytes().substr(0, 8) : "";
  const ProcessResult run = RunWithInput(header + RandomBytes(row.seed, row.size));
  const RunTrace traced(run);

  // The time limit in RunWithInput is what catches a hang, the signal check in here a crash.
  ExpectEndedCleanly(run, NotifierLog(run.pid).Start().ReadingEnded());
  ExpectChangeReports(service, 0);
}

// The sizes run from 5 bytes, less than a message header, to 1 << 20, which is 1 MiB.
INSTANTIATE_TEST_SUITE_P(Streams, RandomStreamTest,
                         testing::Values(RandomStream{"Tiny", 1, 5, false}, RandomStream{"Small", 2, 300, false},
                                         RandomStream{"Large", 3, 1 << 20, false},
                                         RandomStream{"SmallAfterHeader", 4, 300, true},
                                         RandomStream{"MediumAfterHeader", 5, 64 << 10, true},
                                         RandomStream{"LargeAfterHeader", 6, 1 << 20, true}),
                         ZrkTest::RowName());

// --- The command line. ---

struct CommandLine : Row {
  std::vector<std::string> arguments;  // after the program name
  // Left empty in the rows of accepted arguments, whose test does not read it.
  std::string refusal;                 // why refused arguments are refused, as the administrator is told
};

using RefusedArgumentsTest = WithService<CommandLine>;

TEST_P(RefusedArgumentsTest, EndWithStatus22AndReadNothing) {
  // A FIFO lets the test look afterwards at what the notifier left unread.
  FilledFifo input(ScratchFolder() + "/notifier-input");
  const std::string event = Event("printer-added").Bytes();
  input.Write(event);
  ProcessSpec spec = NotifierSpec(GetParam().arguments);
  spec.inputFile = input.Path();
  // The pipe stays open: a notifier that tried to read past the event would wait for ever.
  const ProcessResult run = ZrkTest::Run(spec, 10s);
  const RunTrace traced(run);

  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 22);
  // There is no starting line: the arguments are judged before the notifier announces itself. The
  // first line is for the log, the second gives the administrator the reason and its consequence.
  EXPECT_EQ(run.errors, NotifierLog(run.pid)
                            .Error(" [notifier] Invalid args")
                            .CupsError("zrk-notifier stops: " + GetParam().refusal +
                                       "; no printer change reaches the print agent service")
                            .Text());
  // The event comes back complete, so not even a part of it was read before the refusal.
  EXPECT_EQ(input.TakeUnread(), event);
  ExpectChangeReports(service, 0);
}

// Each row adds the number of arguments it passes, which leaves out the program name: an empty
// list gives "not 0".
const std::string countRefused = "CUPS runs it with 2 arguments (the recipient URI and the user data), not ";

// The count is judged first: three arguments are refused for their number although the recipient
// URI is right. With two arguments the first one must contain "zrk-notifier" with its hyphen.
// EmptyUri has the right text in second place, where it does not help.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedArgumentsTest,
    testing::Values(
        CommandLine{"NoArguments", {}, countRefused + "0"},
        CommandLine{"OneArgument", {"zrk-notifier://"}, countRefused + "1"},
        CommandLine{"ThreeArguments", {"zrk-notifier://", "", "extra"}, countRefused + "3"},
        CommandLine{"UnderscoreForHyphen",
                    {"zrk_notifier://", ""},
                    "its recipient URI zrk_notifier:// does not name zrk-notifier"},
        CommandLine{
            "BlankForHyphen", {"zrk notifier://", ""}, "its recipient URI zrk notifier:// does not name zrk-notifier"},
        CommandLine{
            "HyphenLeftOut", {"zrknotifier://", ""}, "its recipient URI zrknotifier:// does not name zrk-notifier"},
        CommandLine{
            "OtherScheme", {"ipp://localhost/", ""}, "its recipient URI ipp://localhost/ does not name zrk-notifier"},
        CommandLine{"EmptyUri", {"", "zrk-notifier://"}, "its recipient URI is empty"}),
    ZrkTest::RowName());

using AcceptedArgumentsTest = WithService<CommandLine>;

// The expected log is the same for every row, so neither the spelling of the recipient URI nor the
// user data may leave a trace in it.
TEST_P(AcceptedArgumentsTest, StartAndHandleEvents) {
  const ProcessResult run = RunWithInput(Event("printer-added").Bytes(), GetParam().arguments);
  const RunTrace traced(run);

  ExpectEndedCleanly(run, NotifierLog(run.pid).Start().Handled("printer-added").ReadingEnded());
  ExpectChangeReports(service, 1);
}

// The name is looked for anywhere in the first argument and in any case: "x-zrk-notifierx" passes
// although it is no URI. The second argument may hold anything, such as braces that a formatting
// function would take for placeholders, or 4096 characters.
INSTANTIATE_TEST_SUITE_P(
    Arguments, AcceptedArgumentsTest,
    testing::Values(CommandLine{"RecipientUri", {"zrk-notifier://", ""}, ""},
                    CommandLine{"UpperCase", {"ZRK-NOTIFIER://", "anything"}, ""},
                    CommandLine{"MixedCaseWithPath", {"Zrk-Notifier://localhost/queue", "{} {0}"}, ""},
                    CommandLine{"NameInsideLongerText", {"x-zrk-notifierx", "zrk_notifier"}, ""},
                    CommandLine{"UserDataNotRead", {"zrk-notifier://", std::string(4096, 'u')}, ""}),
    ZrkTest::RowName());

// Whatever the locale the scheduler gives it, the notifier's lines read as its manual page quotes
// them: the system's error texts are not translated.
TEST(NotifierLocaleTest, LinesReadTheSameInAGermanLocale) {
  const SelectedLocale german("de_DE.UTF-8", SelectedLocale::For::CLibrary);
  ASSERT_TRUE(german.Selected()) << "no de_DE.UTF-8 locale: " << german.WhyNot();
  const RawService service({RawService::Reset()});
  ProcessSpec spec = NotifierSpec();
  spec.environment = {"PATH=/usr/bin:/bin", "CUPS_SERVERROOT=/etc/cups"};
  for (const std::string& variable : german.Environment()) spec.environment.push_back(variable);
  spec.input = Event("printer-added", 1).Bytes();

  const ProcessResult result = ZrkTest::Run(spec, 20s);
  const RunTrace traced(result);

  ExpectEndedCleanly(result, NotifierLog(result.pid)
                                 .Start()
                                 .Handled("printer-added")
                                 .NotPassedOn("printer-added", "broke off the connection: Connection reset by peer")
                                 .ReadingEnded()
                                 .EndsWithChangesOwed("broke off the connection: Connection reset by peer"));
}

}  // namespace
}  // namespace ZrkTest
