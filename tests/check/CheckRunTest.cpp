// zrk-print-agent-check, the real program, in the runs beyond the table of states: its JSON
// document, its command line, what it sends the service and that it changes nothing, a scheduler
// that takes connections and answers none, checks that run out of the check's time, a report that
// cannot be written out, a parent that blocks SIGALRM, another user, and the loads a local user
// can put on it (planted backups, open files held by the million, many queues).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CheckFixture.h"
#include "CupsScheduler.h"
#include "DocumentedNumbers.h"
#include "Files.h"
#include "Pipe.h"
#include "Process.h"
#include "RawService.h"
#include "RowName.h"
#include "RunTrace.h"
#include "RunningProcesses.h"
#include "SchedulerSubscriptions.h"
#include "SpoolFolder.h"
#include "Strace.h"
#include "TextMatchers.h"
#include "posix/Descriptor.h"

namespace {

using namespace ZrkTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* notChecked = "not checked, since the scheduler does not answer; see the scheduler line";

class CheckRun : public CheckTest {
 protected:
  void SetUp() override { MakeServer("debug", 0); }
};

// The text of a JSON string, its escapes undone; the check escapes quotes, backslashes and
// controls, and leaves other UTF-8 as it is.
std::string Unescaped(const std::string& json) {
  std::string text;
  for (std::size_t at = 0; at < json.size(); ++at) {
    if (json[at] == '\\' && json.compare(at + 1, 1, "u") == 0 && at + 5 < json.size()) {
      text += static_cast<char>(std::stoi(json.substr(at + 2, 4), nullptr, 16));
      at += 5;
      continue;
    }
    if (json[at] == '\\' && at + 1 < json.size()) ++at;
    text += json[at];
  }
  return text;
}

// The JSON report as the lines of the text report: its summary, then each check as "STATUS NAME:
// FOUND", with "; WHAT_TO_DO" after it when there is something to do. A line of another form
// fails the test.
std::vector<std::string> TextLinesOfJson(const std::string& document) {
  const std::string text = R"re("((?:[^"\\]|\\.)*)")re";
  const std::regex head(R"re(\{"status":"(\w+)","exit_status":(\d),"summary":)re" + text +
                        R"re(,"figures":\{[^}]*\},"checks":\[)re");
  const std::regex check(R"re(\{"name":)re" + text + R"re(,"status":"(\w+)","found":)re" + text +
                         R"re(,"what_to_do":)re" + text + R"re(\},?)re");
  const std::vector<std::string> lines = LinesOf(document);
  std::vector<std::string> textLines;
  std::smatch parts;
  if (lines.size() < 2 || !std::regex_match(lines.front(), parts, head) || lines.back() != "]}") {
    ADD_FAILURE() << "not the JSON report's form:\n" << document;
    return textLines;
  }
  textLines.push_back(Unescaped(parts[3]));
  for (std::size_t at = 1; at + 1 < lines.size(); ++at) {
    if (!std::regex_match(lines[at], parts, check)) {
      ADD_FAILURE() << "not a check of the JSON report: " << lines[at];
      continue;
    }
    const std::string whatToDo = Unescaped(parts[4]);
    textLines.push_back(parts[2].str() + " " + Unescaped(parts[1]) + ": " + Unescaped(parts[3]) +
                        (whatToDo.empty() ? "" : "; " + whatToDo));
  }
  return textLines;
}

// The JSON report's figures by label, as the text report gives them: "U" for null, the unit of
// the seconds after them.
std::map<std::string, std::string> FiguresOfJson(const std::string& document) {
  std::map<std::string, std::string> figures;
  std::smatch object;
  if (!std::regex_search(document, object, std::regex(R"re("figures":\{([^}]*)\})re"))) return figures;
  const std::string members = object[1];
  const std::regex member(R"re("(\w+)":(null|[0-9.]+))re");
  for (auto it = std::sregex_iterator(members.begin(), members.end(), member); it != std::sregex_iterator(); ++it) {
    const std::string label = (*it)[1];
    const std::string value = (*it)[2];
    const bool seconds = label == "longest_wait" || label == "time";
    figures[label] = value == "null" ? "U" : value + (seconds ? "s" : "");
  }
  return figures;
}

// The same findings and figures as one JSON document, its status and exit status the text
// report's.
TEST_F(CheckRun, JsonTellsTheSameFindings) {
  const ProcessResult text = RunCheck();
  const ProcessResult result = RunCheck({"--json"});
  const ZrkTest::RunTrace trace(result);
  std::map<std::string, std::string> figures = FiguresOfJson(result.output);
  std::map<std::string, std::string> textFigures = FiguresOf(AsAnEngineReadsIt(text.output).performanceData);
  EXPECT_THAT(figures["time"], ::testing::MatchesRegex("[0-9]+\\.[0-9]{3}s"));
  figures.erase("time");
  textFigures.erase("time");
  EXPECT_EQ(figures, textFigures) << result.output;
  EXPECT_EQ(figures.size(), 8u) << result.output;
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.output, StartsWith("{\"status\":\"CRITICAL\",\"exit_status\":2,\"summary\":"));
  EXPECT_THAT(TextLinesOfJson(result.output),
              LinesAre(Expected({"CRITICAL subscription: no subscription starts zrk-notifier, so printer changes do "
                                 "not reach the service; register it with RegisterZrkNotifier() of "
                                 "/usr/lib/zrk-print-agent/libzrk-ipp-tools.so, which restarts CUPS, as root: "
                                 "/usr/lib/zrk-print-agent/zrk-register-notifier"})));
  EXPECT_EQ(result.errors, "");
}

struct Refused : Row {
  std::vector<std::string> arguments;
  std::string why;
};

class RefusedArguments : public ::testing::TestWithParam<Refused> {};

// A monitor shows standard output: a command line the check does not take is told there.
TEST_P(RefusedArguments, AreToldOnTheFirstLineWithStatus3) {
  const ProcessResult result = RunCheck(GetParam().arguments);
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.output, "zrk-print-agent-check UNKNOWN: " + GetParam().why +
                               "; usage: zrk-print-agent-check [--json] [-t SECONDS], or --help, or --version\n");
  EXPECT_EQ(result.errors, "");
  ExpectEveryLineListedInTheManualPage(result.output);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedArguments,
    ::testing::Values(Refused{"Verbose", {"-v"}, "unknown or repeated argument: -v"},
                      Refused{"JsonTwice", {"--json", "--json"}, "unknown or repeated argument: --json"},
                      Refused{"Word", {"now"}, "unknown or repeated argument: now"},
                      Refused{"TimeoutOutOfRange", {"-t", "0"}, "-t takes a number of seconds from 2 to 3600"}),
    RowName());

// As a monitoring plugin's, --help and --version end with UNKNOWN: no check was made.
TEST(CheckCommandLine, HelpAndVersionEndWithStatus3) {
  const ProcessResult help = RunCheck({"--help"});
  const ZrkTest::RunTrace helpTrace(help);
  EXPECT_EQ(help.exitStatus, 3);
  EXPECT_THAT(help.output, StartsWith("usage: zrk-print-agent-check [--json] [-t SECONDS], or --help, or --version\n"));
  EXPECT_THAT(help.output, HasSubstr("  -t SECONDS    the whole check ends within so many seconds (" +
                                     std::to_string(Documented::checkLeastTime.count()) + " to " +
                                     std::to_string(Documented::checkMostTime.count()) + ", default " +
                                     std::to_string(Documented::checkTime.count()) + ")"));
  const ProcessResult version = RunCheck({"--version"});
  const ZrkTest::RunTrace versionTrace(version);
  EXPECT_EQ(version.exitStatus, 3);
  EXPECT_EQ(version.output, std::string("zrk-print-agent-check ") + ZRK_VERSION + "\n");
}

// The service sees a connection and not a byte: any request would be a job or an event to it.
TEST_F(CheckRun, SendsTheServiceNothingButAConnection) {
  Server().agent.Stop();
  // A second connection would be taken too: the first one does not end the listening.
  const RawService service({RawService::Reply(""), RawService::Reply("")});
  const ProcessResult result = RunCheck();
  const ZrkTest::RunTrace trace(result);
  EXPECT_THAT(result.output, HasSubstr("\nOK service: 127.0.0.1:56564 takes connections, held by process "));
  EXPECT_THAT(service.Requests(), ElementsAre(""));
}

// What the check could see before it ran, it sees the same after: it changes nothing.
TEST_F(CheckRun, ChangesNothing) {
  WriteFile(BackupPath("4242"), "%PDF-1.4\n", 0660);
  const auto state = [] {
    std::string seen;
    for (const auto& subscription : SchedulerSubscriptions()) seen += std::to_string(subscription.id) + " ";
    seen += CupsScheduler::Client({"lpstat", "-l", "-p"}).output;
    seen += CupsScheduler::Client({"ls", "-la", "--time-style=full-iso", "/etc/cups", "/etc/cups/ppd", spoolTmpFolder})
                .output;
    return seen;
  };
  const std::string before = state();
  RunCheck();
  RunCheck({"--json"});
  EXPECT_EQ(state(), before);
}

// A scheduler whose socket takes no connection, and no port: it runs and does not answer, and
// the checks that need it are not made.
TEST_F(CheckRun, SchedulerThatTakesNoConnectionIsCritical) {
  Server().scheduler.Stop();
  const UnacceptingService hung(UnixSocket{CupsScheduler::SocketPath()});
  const ProcessResult result = RunCheck();
  const ZrkTest::RunTrace trace(result);
  const std::vector<std::string> lines = ReportLines(result.output);
  ASSERT_EQ(lines.size(), Expected().size()) << result.output;
  EXPECT_EQ(lines[0], SummaryOf({lines.begin() + 1, lines.end()}));
  EXPECT_EQ(LineNamed(lines, "scheduler"),
            "CRITICAL scheduler: the local CUPS scheduler runs but does not answer: /run/cups/cups.sock took no "
            "connection; restart CUPS as root, which deletes the backups in /var/spool/cups/tmp: systemctl restart "
            "cups");
  EXPECT_EQ(result.exitStatus, 2);
  ExpectEveryLineListedInTheManualPage(result.output);
}

// A scheduler stopped by SIGSTOP still takes connections into its queue and answers nothing: it
// is told as one that does not answer, within its share of the check's time, and the checks that
// need it are not made; the others are.
struct Halted : Row {
  std::vector<std::string> arguments;
  int share;    // the seconds the scheduler has to answer
  double most;  // the check's time
};

class HaltedScheduler : public CheckRun, public ::testing::WithParamInterface<Halted> {};

TEST_P(HaltedScheduler, IsCriticalWithinTheChecksTime) {
  const std::vector<pid_t> cupsd = RunningProcesses("cupsd");
  ASSERT_EQ(cupsd.size(), 1u);
  ASSERT_EQ(kill(cupsd[0], SIGSTOP), 0);
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = RunCheck(GetParam().arguments);
  const ZrkTest::RunTrace trace(result);
  const double took = SecondsSince(start);
  kill(cupsd[0], SIGCONT);

  const std::vector<std::string> lines = ReportLines(result.output);
  ASSERT_EQ(lines.size(), Expected().size()) << result.output;
  EXPECT_EQ(lines[0], SummaryOf({lines.begin() + 1, lines.end()}));
  EXPECT_EQ(LineNamed(lines, "scheduler"),
            "CRITICAL scheduler: the local CUPS scheduler did not answer within " + std::to_string(GetParam().share) +
                " s: the check waited for its answer at /run/cups/cups.sock to a first request; restart "
                "CUPS as root, which deletes the backups in /var/spool/cups/tmp: systemctl restart cups");
  EXPECT_EQ(LineNamed(lines, "subscription"), std::string("UNKNOWN subscription: ") + notChecked);
  EXPECT_EQ(LineNamed(lines, "queues"), std::string("UNKNOWN queues: ") + notChecked);
  EXPECT_THAT(LineNamed(lines, "service"), StartsWith("OK service: "));
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_LT(took, GetParam().most);
  ExpectEveryLineListedInTheManualPage(result.output);
}

INSTANTIATE_TEST_SUITE_P(Shares, HaltedScheduler,
                         ::testing::Values(Halted{"ByDefault",
                                                  {},
                                                  Documented::checkSchedulerShare.count(),
                                                  static_cast<double>(Documented::checkTime.count())},
                                           Halted{"ForAMonitorThatWaits10Seconds", {"-t", "9"}, 3, 9.0}),
                         RowName());

// A scheduler that drips its first answer keeps each single wait short: the check's share for
// the scheduler ends it all the same.
TEST_F(CheckRun, SchedulerThatDripsItsFirstAnswerIsCriticalWithinItsShare) {
  using namespace std::chrono_literals;
  Server().scheduler.Stop();
  const RawService dripping(
      {RawService::CloseAtOnce(), RawService::Dripping("HTTP/1.1 200 OK\r\n", "X-Note: a\r\n", 200ms)},
      UnixSocket{CupsScheduler::SocketPath()});
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = RunCheck({"-t", "9"});
  const ZrkTest::RunTrace trace(result);
  const double took = SecondsSince(start);
  const std::vector<std::string> lines = ReportLines(result.output);
  ASSERT_EQ(lines.size(), Expected().size()) << result.output;
  EXPECT_EQ(
      LineNamed(lines, "scheduler"),
      "CRITICAL scheduler: the local CUPS scheduler did not answer within 3 s: the check waited for its answer at "
      "/run/cups/cups.sock to a first request; restart CUPS as root, which deletes the backups in "
      "/var/spool/cups/tmp: systemctl restart cups");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_LT(took, 9.0);
  ExpectEveryLineListedInTheManualPage(result.output);
}

// A scheduler that answers the first request and then takes no connection: each check that needs
// it says so, none says that it told nothing.
TEST_F(CheckRun, SchedulerThatTakesNoSecondConnectionIsToldByEachCheckThatNeedsIt) {
  Server().scheduler.Stop();
  WriteFile(BackupPath("17"), "%PDF-1.4\n", 0660);
  // The scheduler's check first tries the socket with a connection that sends nothing; once the
  // script has run out, the socket refuses.
  const RawService scheduler({RawService::CloseAtOnce(), RawService::Reply(SchedulerAnswerBytes())},
                             UnixSocket{CupsScheduler::SocketPath()});
  const ProcessResult result = RunCheck({"-t", "9"});
  const ZrkTest::RunTrace trace(result);
  const std::string noMore = ": the scheduler took no connection any more; check again";
  EXPECT_THAT(ReportLines(result.output),
              LinesAre(Expected(
                  {"UNKNOWN subscription" + noMore, "UNKNOWN queues" + noMore,
                   "OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup", "UNKNOWN backups" + noMore},
                  {"queue Office"})));
  EXPECT_EQ(result.exitStatus, 3);
  ExpectEveryLineListedInTheManualPage(result.output);
}

// Something that takes connections at the scheduler's socket and answers no IPP is no scheduler
// that answers.
TEST_F(CheckRun, SchedulerThatAnswersNoIppIsCritical) {
  Server().scheduler.Stop();
  const RawService notIpp({RawService::CloseAtOnce(), RawService::Reply("SSH-2.0-OpenSSH_9.2\r\n")},
                          UnixSocket{CupsScheduler::SocketPath()});
  const ProcessResult result = RunCheck({"-t", "9"});
  const ZrkTest::RunTrace trace(result);
  const std::vector<std::string> lines = ReportLines(result.output);
  ASSERT_EQ(lines.size(), Expected().size()) << result.output;
  EXPECT_THAT(LineNamed(lines, "scheduler"),
              StartsWith("CRITICAL scheduler: the local CUPS scheduler takes connections at "
                         "/run/cups/cups.sock but does not answer a request: "));
  EXPECT_EQ(result.exitStatus, 2);
  ExpectEveryLineListedInTheManualPage(result.output);
}

// A check that runs out of the check's time says so for itself, naming what it waited for, and
// every other line still prints: here the scheduler's configuration files are named pipes that
// nobody writes, whose opening never ends, and the scheduler drips its answers.
TEST_F(CheckRun, ChecksThatRunOutOfTimeSayWhatTheyWaitedFor) {
  Server().scheduler.Stop();
  const RawService scheduler = AnswersFirstThenDrips();
  for (const char* path : {"/etc/cups/cupsd.conf", "/etc/cups/cups-files.conf"}) {
    ASSERT_EQ(unlink(path), 0);
    ASSERT_EQ(mkfifo(path, 0644), 0);
  }
  WriteFile(BackupPath("17"), "%PDF-1.4\n", 0660);
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = RunCheck({"-t", "4"});
  const ZrkTest::RunTrace trace(result);
  const double took = SecondsSince(start);
  const std::string ranOut = "the check ran out of its 4 s waiting for ";
  const std::string checkAgain = "; check again, and give the check more time (-t SECONDS) if it runs out again";
  EXPECT_THAT(ReportLines(result.output),
              LinesAre(Expected(
                  {"UNKNOWN subscription: " + ranOut + "the scheduler to answer the request to list its subscriptions" +
                       checkAgain,
                   "UNKNOWN zrk-filter: " + ranOut +
                       "/etc/cups/cups-files.conf to be read, and its ServerBin examined" + checkAgain,
                   "UNKNOWN zrk-notifier: " + ranOut +
                       "/etc/cups/cups-files.conf to be read, and its ServerBin examined" + checkAgain,
                   "UNKNOWN queues: " + ranOut + "the scheduler to answer the request to list its queues" + checkAgain,
                   "OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup",
                   "UNKNOWN backups: " + ranOut + "the scheduler to answer the request to list its jobs" + checkAgain,
                   "UNKNOWN log level: " + ranOut + "/etc/cups/cupsd.conf to be read" + checkAgain},
                  {"queue Office"})));
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.errors, "");
  EXPECT_LT(took, 4.0);
  ExpectEveryLineListedInTheManualPage(result.output);
}

// The processes of the check that still run, its checks' among them.
std::size_t RunningChecks() {
  const std::vector<pid_t> processes = RunningProcesses("zrk-print-agent-check");
  return static_cast<std::size_t>(std::count_if(processes.begin(), processes.end(), IsRunning));
}

// A check killed while its checks wait (here for a scheduler that drips its answers) takes them
// with it at once: none goes on asking the scheduler, or holds the monitor's pipe, after it.
TEST_F(CheckRun, ChecksEndWithTheCheckThatIsKilled) {
  Server().scheduler.Stop();
  const RawService scheduler = AnswersFirstThenDrips();
  // Its output goes where no reader waits for its end, which checks that outlive it would hold.
  const AgentUnix::Posix::Descriptor nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
  ProcessSpec spec = CheckSpec({"-t", "60"});
  spec.outputFd = nowhere.Get();
  spec.errorFd = nowhere.Get();
  Child check(spec);
  for (int tries = 0; tries < 500 && RunningChecks() < 3; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(RunningChecks(), 3u) << "the checks side by side did not start";
  check.Signal(SIGKILL);
  check.Wait(std::chrono::seconds(5));
  for (int tries = 0; tries < 200 && RunningChecks() > 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(RunningChecks(), 0u) << "checks outlived the check";
}

// A full pipe to a reader that never reads.
struct UnreadPipe {
  UnreadPipe() {
    fcntl(pipe.write, F_SETFL, O_NONBLOCK);
    const std::string block(65536, 'x');
    while (write(pipe.write, block.data(), block.size()) > 0) {
    }
    fcntl(pipe.write, F_SETFL, 0);
  }
  Pipe pipe;
};

// The report goes to a monitor that no longer reads it: the check ends all the same within its
// time, with status 3 and a line on standard error, however its parent left SIGALRM.
struct Stuck : Row {
  std::string prefix;
};

class UnreadReport : public CheckRun, public ::testing::WithParamInterface<Stuck> {};

TEST_P(UnreadReport, EndsTheCheckWithinItsTime) {
  const UnreadPipe output;
  ProcessSpec spec = CheckSpec({"-t", "2"}, "", GetParam().prefix);
  spec.outputFd = output.pipe.write;
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = ZrkTest::Run(spec, std::chrono::seconds(30));
  const ZrkTest::RunTrace trace(result);
  EXPECT_LT(SecondsSince(start), 3.0);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.errors, "zrk-print-agent-check: its time ran out before its report was written out\n");
}

INSTANTIATE_TEST_SUITE_P(Parents, UnreadReport,
                         ::testing::Values(Stuck{"AsStarted", ""}, Stuck{"WithSigalrmBlocked", ZRK_BLOCK_ALARMS_PATH}),
                         RowName());

// Run by another user, the check does what it can and says what needs root: here the spool
// folder, inside the scheduler's own (mode 0710, root and group lp), and the holder of the
// service's port, whose socket's user anyone may see.
TEST_F(CheckRun, AnotherUserIsToldWhatNeedsRoot) {
  if (!CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  ASSERT_GT(CreateServerSubscription("zrk-notifier://"), 0);
  const ProcessResult result = RunCheck({}, "nobody");
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_THAT(ReportLines(result.output),
              LinesAre(Expected(
                  {"OK service: 127.0.0.1:56564 takes connections, on a socket of user root; telling which process "
                   "holds it needs root",
                   "UNKNOWN spool: /var/spool/cups/tmp cannot be examined: Permission denied; run "
                   "zrk-print-agent-check as root to check it and the backups in it (a monitor of another user: "
                   "through sudo, as zrk-print-agent-check(8) shows)"})));
  ExpectEveryLineListedInTheManualPage(result.output);
}

// A configuration file that another user may not read is told as such, never taken for one that
// names nothing: the log level is not known, and the programs are looked for where this build
// puts them, saying why.
TEST_F(CheckRun, AnotherUserIsToldWhichConfigurationItCannotRead) {
  if (!CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  ASSERT_EQ(chmod("/etc/cups/cupsd.conf", 0600), 0);
  ASSERT_EQ(chmod("/etc/cups/cups-files.conf", 0600), 0);
  const ProcessResult result = RunCheck({}, "nobody");
  const ZrkTest::RunTrace trace(result);
  const std::vector<std::string> lines = ReportLines(result.output);
  EXPECT_EQ(LineNamed(lines, "log level"),
            "UNKNOWN log level: /etc/cups/cupsd.conf cannot be read: Permission denied; run zrk-print-agent-check as "
            "root to check it (a monitor of another user: through sudo, as zrk-print-agent-check(8) shows)");
  EXPECT_THAT(LineNamed(lines, "zrk-filter"),
              HasSubstr("(the ServerBin of this build, since /etc/cups/cups-files.conf cannot be read: Permission "
                        "denied)"));
  ExpectEveryLineListedInTheManualPage(result.output);
}

// Run by another user, the check sees the socket's user alone: a login user's is a warning too,
// with the command that tells which process holds it.
TEST_F(CheckRun, AnotherUserIsWarnedOfALoginUsersSocket) {
  if (!CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  AddUser("bob", 1234);
  ListenAs("bob");
  const ProcessResult result = RunCheck({}, "nobody");
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(LineNamed(ReportLines(result.output), "service"),
            "WARNING service: 127.0.0.1:56564 takes connections, on a socket of user bob; telling which process holds "
            "it needs root, and bob is a login user (uid 1234, within 1000 to 60000, the UID_MIN and UID_MAX of "
            "/etc/login.defs); unless it is the print agent service, stop it and keep the port for the service, as "
            "zrk-print-agent(7) tells under TRUST MODEL; see which process holds it, as root: ss -ltnp sport = :56564");
  ExpectEveryLineListedInTheManualPage(result.output);
}

// The requests the scheduler logs at LogLevel debug, by their operation ("Get-Jobs").
std::size_t RequestsLogged(const std::string& log, const std::string& operation) {
  std::size_t count = 0;
  for (const std::string& line : LinesOf(log)) {
    if (line.find("] " + operation + " ") != std::string::npos) ++count;
  }
  return count;
}

// However many names of backups are planted in the folder, the scheduler is asked once, for all
// its jobs.
TEST_F(CheckRun, AsksTheSchedulerOnceForTheJobsOfAllBackups) {
  for (int id = 1; id <= 300; ++id) WriteFile(BackupPath(std::to_string(5000 + id)), "", 0660);
  const std::size_t before = ReadFile(CupsScheduler::ErrorLogPath()).size();
  const ProcessResult result = RunCheck();
  const ZrkTest::RunTrace trace(result);
  const std::string log = ReadFile(CupsScheduler::ErrorLogPath()).substr(before);
  EXPECT_EQ(RequestsLogged(log, "Get-Jobs"), 1u) << log;
  EXPECT_EQ(RequestsLogged(log, "Get-Job-Attributes"), 0u);
  EXPECT_THAT(result.output, HasSubstr("\nWARNING other backups: 295 more backups, of jobs 5006 to 5300: 295 of jobs "
                                       "the scheduler does not know, 0 of ended jobs, 0 of jobs still to print; "));
  // The healthy lines, five of backups and one of the others.
  EXPECT_EQ(ReportLines(result.output).size(), Expected().size() + 6) << result.output;
}

// The readlink(2) calls of the check's processes on the open files of processes: on a path
// through an fd folder, or relative to an open folder (readlinkat(5, "17", ...)).
std::size_t OpenFilesLookedAt(const std::string& trace) {
  std::size_t count = 0;
  for (const std::string& line : LinesOf(ReadFile(trace))) {
    const bool throughPath = line.find("readlink") != std::string::npos && line.find("/fd/") != std::string::npos;
    const bool inFolder = line.find("readlinkat(") != std::string::npos && line.find("AT_FDCWD") == std::string::npos;
    if (throughPath || inFolder) ++count;
  }
  return count;
}

// A local user holds many open files in processes of its own: the search for the port's holder
// looks at the processes of the socket's user first and stops at the holder, so it does not go
// through them; and when that user holds the port, it still finds it among them, the processes
// with few open files first.
TEST_F(CheckRun, FindsThePortsHolderAmongProcessesHoldingManyOpenFiles) {
  if (!CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  for (int process = 0; process < 20; ++process) {
    ProcessSpec spec;
    spec.program = ZRK_RUN_AS_PATH;
    spec.arguments = {"zrk-run-as", "nobody", ZRK_HOLD_DESCRIPTORS_PATH, "5000"};
    Keep(spec);
    ASSERT_TRUE(LastKept().WaitForErrors("holding\n", std::chrono::seconds(10)));
  }
  const std::string trace = ScratchFolder() + "/check.trace";
  const ProcessResult result = ZrkTest::Run(
      UnderStrace(CheckSpec(), {"-f", "-qq", "-e", "trace=readlink,readlinkat"}, trace), std::chrono::seconds(90));
  const ZrkTest::RunTrace runTrace(result);
  EXPECT_THAT(result.output, HasSubstr(Expand("\nOK service: 127.0.0.1:56564 takes connections, held by process "
                                              "{test-pid} ({test-program}) of user root, which decides every job\n")));
  EXPECT_LT(OpenFilesLookedAt(trace), 2000u) << "the open files of user nobody's processes were searched";

  ListenAs("nobody");
  const std::string heldTrace = ScratchFolder() + "/held.trace";
  const ProcessResult held = ZrkTest::Run(
      UnderStrace(CheckSpec(), {"-f", "-qq", "-e", "trace=readlink,readlinkat"}, heldTrace), std::chrono::seconds(90));
  const ZrkTest::RunTrace heldRunTrace(held);
  EXPECT_THAT(held.output, HasSubstr(Expand("\nOK service: 127.0.0.1:56564 takes connections, held by process "
                                            "{listener-pid} (" ZRK_LISTEN_ON_PORT_PATH
                                            ") of user nobody, which decides every job\n")));
  EXPECT_LT(OpenFilesLookedAt(heldTrace), 2000u) << "the processes with many open files were searched first";
}

// Root's processes hold open files by the thousand, and the port's holder, a process of another
// user, holds as many in front of the port: the search looks at the processes of the socket's user
// first, so it reads the holder's open files alone, not all of root's before them.
TEST_F(CheckRun, SearchesTheProcessesOfTheSocketsUserFirst) {
  if (!CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  for (int process = 0; process < 10; ++process) {
    ProcessSpec spec;
    spec.program = ZRK_HOLD_DESCRIPTORS_PATH;
    spec.arguments = {"zrk-hold-descriptors", "6000"};
    Keep(spec);
    ASSERT_TRUE(LastKept().WaitForErrors("holding\n", std::chrono::seconds(10)));
  }
  Server().agent.Stop();
  ProcessSpec holder;
  holder.program = ZRK_RUN_AS_PATH;
  holder.arguments = {"zrk-run-as", "nobody", ZRK_HOLD_DESCRIPTORS_PATH, "5000", "56564"};
  Keep(holder);
  ASSERT_TRUE(LastKept().WaitForErrors("holding\n", std::chrono::seconds(10)));
  const std::string trace = ScratchFolder() + "/check.trace";
  const ProcessResult result = ZrkTest::Run(
      UnderStrace(CheckSpec(), {"-f", "-qq", "-e", "trace=readlink,readlinkat"}, trace), std::chrono::seconds(90));
  const ZrkTest::RunTrace runTrace(result);
  EXPECT_THAT(result.output, HasSubstr("\nOK service: 127.0.0.1:56564 takes connections, held by process " +
                                       std::to_string(LastKept().Pid()) +
                                       " (" ZRK_HOLD_DESCRIPTORS_PATH ") of user nobody, which decides every job\n"));
  EXPECT_LT(OpenFilesLookedAt(trace), 20000u) << "root's processes were searched before the socket's user's";
}

// The port held behind more open files than the search can go through in the check's time: the
// service's line stays OK, and says the search ran out of time.
TEST_F(CheckRun, SearchForThePortsHolderThatRunsOutOfTimeSaysSo) {
  if (!CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  Server().agent.Stop();
  for (int process = 0; process < 60; ++process) {
    ProcessSpec spec;
    spec.program = ZRK_RUN_AS_PATH;
    spec.arguments = {"zrk-run-as", "nobody", ZRK_HOLD_DESCRIPTORS_PATH, "19000"};
    if (process == 59) spec.arguments.push_back("56564");
    Keep(spec);
    ASSERT_TRUE(LastKept().WaitForErrors("holding\n", std::chrono::seconds(10)));
  }
  const ProcessResult result = RunCheck({"-t", "2"});
  const ZrkTest::RunTrace trace(result);
  EXPECT_THAT(result.output, HasSubstr("\nOK service: 127.0.0.1:56564 takes connections, on a socket of user nobody; "
                                       "the search for the process that holds it ran out of time\n"));
  ExpectEveryLineListedInTheManualPage(result.output);
}

// Each queue's PPD is read into a file of its own that is closed again: with few descriptors to
// spare, many queues are still told each.
TEST_F(CheckRun, ManyQueuesWithFewDescriptorsAreToldEach) {
  for (int queue = 0; queue < 30; ++queue) Server().AddQueue("Q" + std::to_string(100 + queue), "zrk://q");
  ProcessSpec spec = CheckSpec();
  spec.arguments.insert(spec.arguments.begin(), {"prlimit", "--nofile=20", spec.program});
  spec.arguments.erase(spec.arguments.begin() + 3);
  spec.program = "/usr/bin/prlimit";
  const ProcessResult result = ZrkTest::Run(spec, std::chrono::seconds(90));
  const ZrkTest::RunTrace trace(result);
  std::size_t told = 0;
  for (const std::string& line : ReportLines(result.output)) {
    if (line.rfind("OK queue Q1", 0) == 0) ++told;
  }
  EXPECT_EQ(told, 30u) << result.output;
}

}  // namespace
