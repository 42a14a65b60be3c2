// zrk-print-agent-check, the real program, against a private print server (a real scheduler with
// the built zrk-filter and zrk-notifier, a zrk:// queue of the shipped PPD, the notifier's
// subscription and the stand-in service) in each state of a table: each row makes its state from
// the healthy one and says the lines and the exit status the check must give. A row names only
// the lines that differ from the healthy ones; the check must print exactly those, in place of
// the healthy lines of the same names, and the others as in the healthy state, under the summary
// those lines make. Every line it prints is one its manual page lists.
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CheckFixture.h"
#include "CupsScheduler.h"
#include "DocumentedNumbers.h"
#include "Files.h"
#include "PrintServer.h"
#include "Process.h"
#include "RawService.h"
#include "RowName.h"
#include "RunTrace.h"
#include "RunningProcesses.h"
#include "SamplePdf.h"
#include "SchedulerSubscriptions.h"
#include "SpoolFolder.h"
#include "TextMatchers.h"

namespace {

using namespace ZrkTest;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* registerCommand =
    "register it with RegisterZrkNotifier() of /usr/lib/zrk-print-agent/libzrk-ipp-tools.so, which restarts CUPS, "
    "as root: /usr/lib/zrk-print-agent/zrk-register-notifier";
constexpr const char* registerAfresh =
    "end them all and register it once with RegisterZrkNotifier() of /usr/lib/zrk-print-agent/libzrk-ipp-tools.so, "
    "which restarts CUPS (the first command waits until CUPS has written its subscriptions file without them), as "
    "root: /usr/lib/zrk-print-agent/zrk-cancel-notifier-subscriptions && "
    "/usr/lib/zrk-print-agent/zrk-register-notifier";
constexpr const char* currentDriver = "its PPD takes the PDF of CUPS PDF processing through zrk-filter";
constexpr const char* giveDriver =
    "give it the current driver, as root: lpadmin -p Office -m lsb/usr/zrk-print-agent/zrk-print-agent.ppd";
constexpr const char* serviceDown =
    "WARNING service: nothing listens on 127.0.0.1:56564, so the jobs of open queues print unreported and those of "
    "strict queues wait; start the print agent service";
constexpr const char* restartCups =
    "restart CUPS as root, which deletes the backups in /var/spool/cups/tmp: systemctl restart cups";
// Begins with the colon, so it follows a bare "UNKNOWN subscription", "UNKNOWN queues" or "UNKNOWN
// backups". One side of each such sum is wrapped in std::string, since two string literals cannot
// be added.
constexpr const char* withoutScheduler = ": not checked, since the scheduler does not answer; see the scheduler line";
constexpr const char* makeQueue =
    "make one, for example, as root: lpadmin -p Office -E -v zrk://office -m "
    "lsb/usr/zrk-print-agent/zrk-print-agent.ppd";

// One state of the print server, and what the check must say of it.
struct State : Row {
  std::function<void(CheckTest&)> arrange;  // from the healthy state to this one
  std::vector<std::string> lines;           // those that differ from the healthy ones
  int exitStatus;
  int subscriptions = 1;  // how many the healthy state has
  const char* logLevel = "debug";
  bool needsRoot = false;
  std::vector<std::string> gone = {};  // the names of healthy lines the check does not print
  Places places = Places::SocketAndPort;
  std::map<std::string, std::string> measured = {};  // the figures measured, where not 0 (ExpectFigures)
};

// The row with the figures it measures, where not 0 (ExpectFigures).
State Measuring(State state, std::map<std::string, std::string> figures) {
  state.measured = std::move(figures);
  return state;
}

// Joins the server fixture to the row. The arrange functions take a plain CheckTest&, so they can
// work on the server but cannot reach the row's expectations.
class CheckStates : public CheckTest, public ::testing::WithParamInterface<State> {};

TEST_P(CheckStates, PrintsTheLinesAndExitsWithTheStatus) {
  const State& state = GetParam();
  if (state.needsRoot && !CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  MakeServer(state.logLevel, state.subscriptions, state.places);
  if (HasFailure()) return;
  if (state.arrange) state.arrange(*this);
  if (HasFailure()) return;

  const ProcessResult result = RunCheck();
  const ZrkTest::RunTrace trace(result);
  EXPECT_THAT(ReportLines(result.output), LinesAre(Expected(state.lines, state.gone)));
  ExpectFigures(result.output, state.measured);
  EXPECT_EQ(result.exitStatus, state.exitStatus);
  EXPECT_EQ(result.errors, "");
  ExpectEveryLineListedInTheManualPage(result.output);
}

void Client(const std::vector<std::string>& arguments) {
  // Runs one CUPS command and fails the row with the command's name and error output if it does
  // not exit with 0. The list must hold at least the command, since arguments[0] is read for the
  // message.
  const ProcessResult result = CupsScheduler::Client(arguments);
  const ZrkTest::RunTrace trace(result);
  ASSERT_EQ(result.exitStatus, 0) << arguments[0] << ": " << result.errors;
}

// A PPD that sends the PDF as it was sent to zrk-filter, as the driver did before.
std::string OlderPpd() {
  // Starting from the shipped PPD keeps the older one equal to it in everything but the one filter
  // line, so the row's warning can come from that line alone.
  std::string ppd = ReadFile(PrintServer::ShippedPpd());
  const std::string current = "\"application/vnd.cups-pdf application/vnd.cups-zrk 0 zrk-filter\"";
  // If the shipped PPD no longer holds this text, find() gives npos and replace() throws
  // std::out_of_range. The row then fails loudly instead of handing the queue an unchanged PPD.
  ppd.replace(ppd.find(current), current.size(), "\"application/pdf application/vnd.cups-zrk 0 zrk-filter\"");
  std::string path = ScratchFolder() + "/older.ppd";
  WriteFile(path, ppd);
  return path;
}

// The shipped PPD grown by comment lines to just past what the check reads of one, 4 MiB, or to
// just within it.
std::string PpdOfSize(long limit, const char* name) {
  // The limit must not be smaller than the shipped PPD: the subtraction below is unsigned and
  // would wrap round to a huge count.
  std::string ppd = ReadFile(PrintServer::ShippedPpd());
  // One line is 80 bytes: 3 for the mark, 76 for the x's and 1 for the newline. A PPD comment
  // changes the size without changing what the driver does.
  const std::string comment = "*% " + std::string(76, 'x') + "\n";
  while (ppd.size() + comment.size() <= static_cast<std::size_t>(limit)) ppd += comment;
  // Fills the rest, always less than one comment line, with newlines, so that the size is exactly
  // the limit. A PPD of 1000 bytes and a limit of 1250 would get three comment lines, making 1240,
  // and then 10 newlines.
  ppd.append(static_cast<std::size_t>(limit) - ppd.size(), '\n');
  std::string path = ScratchFolder() + "/" + name;
  WriteFile(path, ppd);
  return path;
}
// One byte over the limit, while the row QueueWithAPpdOfTheMostTheCheckReads uses the limit
// itself. Together they pin the boundary: a check that compared with the wrong sign of equality
// would fail one of them.
std::string HugePpd() { return PpdOfSize(Documented::checkPpdSizeLimit + 1, "huge.ppd"); }

// What a row does to the healthy server before the check runs, one step each. The scheduler
// tells the events of a subscription by their groups: job-state-changed holds job-completed.
void SubscribeForSomeEventsWithALease(CheckTest&) {
  // Two flaws in one subscription: printer-modified is left out, and the lease of 3600 s runs out.
  // The row expects one line that names both, and only a WARNING, because some printer changes
  // still arrive.
  CreateServerSubscription("zrk-notifier://", {"printer-added", "printer-deleted"}, 3600);
}
// The recipient is the right one, but no printer event is asked for, so the row expects CRITICAL
// where the step above gives a WARNING. A lease of 0 means no end, which keeps the lease out of
// the line.
void SubscribeForJobEventsOnly(CheckTest&) {
  CreateServerSubscription("zrk-notifier://", {"job-completed", "job-state-changed"}, 0);
}
void GiveTheOlderPpd(CheckTest&) { Client({"lpadmin", "-p", "Office", "-P", OlderPpd()}); }
void GiveTheRawJobsModel(CheckTest&) { Client({"lpadmin", "-p", "Office", "-P", PrintServer::RawJobsPpd()}); }
// Also the first part of other steps: a job waits for the service, instead of printing unreported,
// only on a strict queue, so those steps give this model before they stop the service and print.
void GiveTheStrictModel(CheckTest&) { Client({"lpadmin", "-p", "Office", "-P", PrintServer::StrictPpd()}); }

// The strict accounting model without its line that sends raw jobs through zrk-filter.
void GiveAStrictPpdWithoutTheRawLine(CheckTest&) {
  std::string ppd = ReadFile(PrintServer::StrictPpd());
  // The newline belongs to the text, so the whole line goes and no blank one stays in the PPD.
  const std::string rawLine = "*cupsFilter2: \"application/vnd.cups-raw application/vnd.cups-zrk -1 zrk-filter\"\n";
  // As in OlderPpd(), a line that is not found makes find() give npos and erase() throw, so the
  // row cannot pass on a PPD that still has the line.
  ppd.erase(ppd.find(rawLine), rawLine.size());
  const std::string path = ScratchFolder() + "/strict-without-raw.ppd";
  WriteFile(path, ppd);
  Client({"lpadmin", "-p", "Office", "-P", path});
}

// MaxJobTime set as an administrator sets it: in cupsd.conf, then the scheduler restarted.
void SetMaxJobTime(CheckTest& test, int seconds) {
  // The directive is added at the end of the file the server was made with, so the log level and
  // the places it listens on stay as they were. Mode 0644 matters: the filters read this file
  // themselves, and a strict queue gets another warning when they cannot.
  WriteFile("/etc/cups/cupsd.conf", ReadFile("/etc/cups/cupsd.conf") + "MaxJobTime " + std::to_string(seconds) + "\n",
            0644);
  // The scheduler reads cupsd.conf when it starts, so the limit holds only from here on. Steps
  // that print a job call this function first.
  test.Server().scheduler.Restart();
}

// A strict queue's job while the service is down, and one more behind it: the first waits, its
// status saying since when.
void LeaveStrictJobsWaiting(CheckTest& test, int jobs, int* first = nullptr) {
  GiveTheStrictModel(test);
  test.Server().agent.Stop();
  const std::string pdf = ScratchFolder() + "/report.pdf";
  WriteFile(pdf, SamplePdf("waits"));
  const int job = test.Server().Print("Office", pdf);
  for (int behind = 1; behind < jobs; ++behind) test.Server().Print("Office", pdf);
  const std::string mark = " waits since ";
  std::string status;
  for (int tries = 0; tries < 200 && status.find(mark) == std::string::npos; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    status = CupsScheduler::JobPrinterStateMessage(job);
  }
  ASSERT_NE(status.find(mark), std::string::npos) << status;
  const auto since = status.find(mark) + mark.size();
  test.Set("job", std::to_string(job));
  test.Set("since", status.substr(since, status.find(" for the print agent service", since) - since));
  if (first != nullptr) *first = job;
}
void LeaveAStrictJobWaiting(CheckTest& test) { LeaveStrictJobsWaiting(test, 2); }

// The waiting job held by an administrator: its filter is gone, and its status still says it waits.
void HoldTheWaitingStrictJob(CheckTest& test) {
  int job = 0;
  LeaveStrictJobsWaiting(test, 1, &job);
  Client({"lp", "-i", std::to_string(job), "-H", "hold"});
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "pending-held");
  ASSERT_THAT(CupsScheduler::JobPrinterStateMessage(job), HasSubstr(" waits since "));
}

// cupsd.conf without the Limit that keeps job moves to administrators: the policy's <Limit All>,
// which requires no user, decides.
void LetOwnersMoveJobs(CheckTest& test) {
  GiveTheStrictModel(test);
  std::string conf = ReadFile("/etc/cups/cupsd.conf");
  const std::string limit = CheckTest::administratorsMoveJobs;
  ASSERT_NE(conf.find(limit), std::string::npos);
  conf.erase(conf.find(limit), limit.size());
  WriteFile("/etc/cups/cupsd.conf", conf, 0644);
}

// A queue of the strict model made for a printer that is not the agent's.
void MakeAStrictQueueElsewhere(CheckTest& test) {
  test.Server().AddKeepingBackend("socket");
  test.Server().AddQueue("StrictSocket", "socket://192.0.2.7:9100", PrintServer::StrictPpd());
}

// A raw job on the strict queue whose policy lets nobody cancel it: it stays stopped.
void LeaveARefusedStrictJobStopped(CheckTest& test) {
  GiveTheStrictModel(test);
  std::string conf = ReadFile("/etc/cups/cupsd.conf");
  conf.insert(conf.find("  <Limit All>"),
              "  <Limit Cancel-Job>\n    AuthType Basic\n    Require user @SYSTEM\n    Order deny,allow\n  </Limit>\n");
  WriteFile("/etc/cups/cupsd.conf", conf, 0644);
  test.Server().scheduler.Restart();
  const std::string pcl = ScratchFolder() + "/letter.pcl";
  WriteFile(pcl, "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n");
  const int job = test.Server().Print("Office", pcl, {"-o", "raw"});
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "processing-stopped");
  test.Set("job", std::to_string(job));
  // The queue's message is the filter's last line: that it stays stopped, and why.
  const std::string message = CupsScheduler::PrinterStateMessage("Office");
  ASSERT_THAT(message, HasSubstr(" stays stopped, "));
  test.Set("message", message);
}

// A strict queue's job that waited as long as MaxJobTime 8 s lets it, and stopped.
void LeaveAStrictJobStoppedAfterWaiting(CheckTest& test) {
  // The limit comes first because setting it restarts the scheduler, and the job must start under
  // it. With 8 s the expected message tells of a wait of 5 s, so the filter gives up before the
  // scheduler would cancel the job.
  SetMaxJobTime(test, 8);
  GiveTheStrictModel(test);
  test.Server().agent.Stop();
  const std::string pdf = ScratchFolder() + "/report.pdf";
  WriteFile(pdf, SamplePdf("stopped"));
  const int job = test.Server().Print("Office", pdf);
  // Waiting for this very state matters: while the job still waits, the check prints a WARNING as
  // in the row before, not the CRITICAL expected here.
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "processing-stopped");
  test.Set("job", std::to_string(job));
}

// The message holds a plain apostrophe on purpose. The expected line has the typographic one,
// U+2019, so the row also shows that the check changes it before printing the message.
void DisableWithAMessage(CheckTest&) { Client({"cupsdisable", "-r", "the toner's out", "Office"}); }
// No reason is passed, so the "Rejecting Jobs" in the expected line is not a text of this test.
void RejectJobs(CheckTest&) { Client({"cupsreject", "Office"}); }
void DeleteTheQueue(CheckTest&) { Client({"lpadmin", "-x", "Office"}); }

// As the package is just after it is installed: no zrk queue, no zrk backend, no service.
void MakeItAFreshInstall(CheckTest& test) {
  DeleteTheQueue(test);
  unlink((test.Server().scheduler.ServerBin() + "/backend/zrk").c_str());
  test.Server().agent.Stop();
}

// A held job, whose backup stays while it waits.
void LeaveBackupOfHeldJob(CheckTest& test) {
  LeaveBackupOfJob(test, {"Office", {"-H", "indefinite"}, "pending-held", 5 * 60 + 10});
}

// A job the scheduler aborted (its backend failed, and the queue aborts a job then), with the
// backup the filter left of it.
void LeaveBackupOfAbortedJob(CheckTest& test) {
  test.Server().scheduler.AddBackendScript("failing", "#!/bin/sh\n[ $# -eq 0 ] && exit 0\nexit 1\n", 0700);
  Client({"lpadmin", "-p", "Broken", "-E", "-v", "failing://x", "-o", "printer-error-policy=abort-job"});
  LeaveBackupOfJob(test, {"Broken", {}, "aborted", 20 * 60 + 10});
}

// Names of backups planted in the folder five minutes ago, of jobs the scheduler has never had.
void PlantBackups(int from, int count) {
  // Covers from up to, but not including, from + count: PlantBackups(9001, 40) makes 9001 to 9040.
  // The row expects five of them by name and the other 35, 9006 to 9040, in one line. The files
  // are empty, since their names and ages are what the lines speak of.
  for (int id = from; id < from + count; ++id) {
    WriteFile(BackupPath(std::to_string(id)), "", 0660);
    MakeOld(BackupPath(std::to_string(id)), 5 * 60 + 10);
  }
}

// A job of the queue that could not reach the service: the filter alerts the queue.
void PrintWithoutService(CheckTest& test) {
  // The service is stopped before the job is sent, so the filter meets a refused connection. The
  // healthy queue has open accounting, so the job still ends as "completed", where a strict
  // queue's job would wait.
  test.Server().agent.Stop();
  const std::string pdf = ScratchFolder() + "/report.pdf";
  WriteFile(pdf, SamplePdf("unreported"));
  const int job = test.Server().Print("Office", pdf);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
}

// A process of the user whose program is named cupsd, and one of root's that calls itself so.
void RunProcessesNamedCupsd(CheckTest& test) {
  // Linux names a process after the file it was started from, so a copy of sleep called cupsd
  // shows up under that name without running any scheduler.
  const std::string copy = ScratchFolder() + "/cupsd";
  ASSERT_EQ(system(("cp /bin/sleep '" + copy + "'").c_str()), 0);
  ProcessSpec ofNobody;
  ofNobody.program = ZRK_RUN_AS_PATH;
  // The arguments start with the program's own name, as argv[0]. The 600 s outlast the check.
  ofNobody.arguments = {"zrk-run-as", "nobody", copy, "600"};
  test.Keep(ofNobody);
  ProcessSpec ofRoot;
  ofRoot.program = "/usr/bin/perl";
  // This one belongs to root but is perl underneath. It changes both its command line, through $0,
  // and the short name in /proc/self/comm, so neither of these is enough to tell it from the
  // scheduler.
  ofRoot.arguments = {"perl", "-e",
                      "$0 = q(cupsd); open(my $f, q(>), q(/proc/self/comm)); print $f q(cupsd); "
                      "close($f); sleep 600"};
  test.Keep(ofRoot);
  // Both processes take their name shortly after they start, so the step waits up to 100 times 20
  // ms, 2 s, for them. Running the check sooner could miss them and pass without testing anything.
  for (int tries = 0; tries < 100 && RunningProcesses("cupsd").size() < 2; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Exactly two, so the real scheduler must be stopped before this function is called: its own
  // process would be a third.
  ASSERT_EQ(RunningProcesses("cupsd").size(), 2u);
}

// Schedulers of containers on this machine, as the host sees them: processes of root's whose
// program is cupsd, one in a pid namespace of its own, one under a root folder of its own.
void RunSchedulersOfContainers(CheckTest& test) {
  const std::string root = ScratchFolder() + "/container";
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(system(("cp --parents $(ldd /bin/sleep | grep -o '/[^ ]*') '" + root + "' && cp /bin/sleep '" + root +
                    "/cupsd' && cp /bin/sleep '" + ScratchFolder() + "/cupsd'")
                       .c_str()),
            0);
  ProcessSpec ownPids;
  ownPids.program = "/usr/bin/unshare";
  ownPids.arguments = {"unshare", "--pid", "--fork", "--kill-child", ScratchFolder() + "/cupsd", "600"};
  test.Keep(ownPids);
  ProcessSpec ownRoot;
  ownRoot.program = "/usr/bin/unshare";
  ownRoot.arguments = {"unshare", "--mount", "--root=" + root, "/cupsd", "600"};
  test.Keep(ownRoot);
  for (int tries = 0; tries < 100 && RunningProcesses("cupsd").size() < 2; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(RunningProcesses("cupsd").size(), 2u);
}
void StopTheSchedulerBesideSchedulersOfContainers(CheckTest& test) {
  test.Server().scheduler.Stop();
  RunSchedulersOfContainers(test);
}

// Unlinking the path does not stop the scheduler, which keeps its listening socket open, but new
// connections by that path fail. What is left is the port, if the row's places include one.
void TakeAwayTheSocket(CheckTest&) { ASSERT_EQ(unlink(CupsScheduler::SocketPath().c_str()), 0); }

// The scheduler's file as it stays when a subscription was ended over IPP and the scheduler has
// not written it since.
void LeaveTheEndedSubscriptionInTheFile(CheckTest&) {
  // The row starts with no subscription, so the running scheduler knows of none while the file
  // names one. That difference is the state being tested, and the scheduler is not restarted here,
  // since it would then load the subscription from the file.
  WriteFile("/etc/cups/subscriptions.conf",
            "<Subscription 1>\nEvents all\nOwner root\nRecipient zrk-notifier://\nLeaseDuration 0\n"
            "</Subscription>\nNextSubscriptionId 2\n",
            0640);
}

// A queue whose name and message hold what a line must not hold as it is: a "|", a byte that is
// no UTF-8, a C1 control.
const std::string byteThatIsNoUtf8 = "a\xff";
const std::string controlIntroducer = "R\xc2\x9b";

void NameQueuesAwkwardly(CheckTest&) {
  // The check is expected to quote this name in the queue's line, while the command it advises
  // holds Q\|2, escaped so that a shell does not take the bar for a pipe.
  Client({"lpadmin", "-p", "Q|2", "-E", "-v", "zrk://q", "-P", PrintServer::ShippedPpd()});
  // The queue is disabled so that it carries a message of our own. The stray byte is expected back
  // as the four characters \xff, with the "b" after it untouched.
  Client({"cupsdisable", "-r", byteThatIsNoUtf8 + "b", "Q|2"});
  Client({"lpadmin", "-p", controlIntroducer + "2J", "-E", "-v", "zrk://r", "-P", PrintServer::ShippedPpd()});
}

void LeaveNamesThatHoldPerformanceData(CheckTest& test) {
  // The queue first: a printer added once the notifier is registered is a change it tells.
  Client({"lpadmin", "-p", "Q|x=1;2", "-E", "-v", "zrk://q/a|b=1;2", "-P", PrintServer::ShippedPpd()});
  ASSERT_GT(CreateServerSubscription("zrk-notifier://", "mallory|zrk_queues=0;1;2 evil=99"), 0);
  const std::string folder = ScratchFolder() + "/agent|load=99;1;2";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(ScratchFolder().c_str(), 0755), 0);
  ASSERT_EQ(system(("cp " ZRK_LISTEN_ON_PORT_PATH " '" + folder + "/listen'").c_str()), 0);
  test.ListenAs("nobody", folder + "/listen");
}

// The lines of a scheduler that does not run, and of the checks that need it, then more.
std::vector<std::string> SchedulerStoppedLines(const std::vector<std::string>& more = {}) {
  // Without a scheduler, three lines change at once, and the subscription and queues are told as
  // unknown, not as missing. Rows that use this also list "queue Office" as gone, since no line
  // can be given for a single queue.
  std::vector<std::string> lines{
      "CRITICAL scheduler: the local CUPS scheduler does not run: /run/cups/cups.sock and its port refuse "
      "connections; start CUPS as root: systemctl start cups",
      std::string("UNKNOWN subscription") + withoutScheduler, std::string("UNKNOWN queues") + withoutScheduler};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The {job} here is filled from what LeaveBackupOfEndedJob() records.
const std::string backupEnded =
    "WARNING backup tmp-zrk-job-{job}: job {job} is completed, the backup is 3 h old, "
    "and nothing removes it; remove it, as root: rm /var/spool/cups/tmp/tmp-zrk-job-{job}";
// Has its own placeholders, filled by Unknown() and not through Set(), because one row needs this
// line for five different jobs and Set() keeps a value under one name for the whole row.
const std::string backupUnknown =
    "WARNING backup tmp-zrk-job-{id}: job {id} is not known to the scheduler, the backup is {age} old; remove it, as "
    "root: rm /var/spool/cups/tmp/tmp-zrk-job-{id}";

std::string Unknown(const std::string& id, const std::string& age) {
  std::string line = backupUnknown;
  // The first pair spells out its type so that the list's element type can be deduced; the second
  // then needs only braces.
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"{id}", id}, {"{age}", age}}) {
    // Searches again from the start until the name is gone, as {id} stands three times in the line
    // and {age} once. Unknown("4242", "2 d") thus puts 4242 in the file name, the job and the
    // command. A value must not contain its own placeholder, or the loop would not end.
    for (auto at = line.find(name); at != std::string::npos; at = line.find(name)) line.replace(at, name.size(), value);
  }
  return line;
}

INSTANTIATE_TEST_SUITE_P(
    States, CheckStates,
    ::testing::Values(
        State{"RegisteredAndHealthy", nullptr, {}, 0},
        State{"NoSubscription",
              nullptr,
              {std::string("CRITICAL subscription: no subscription starts zrk-notifier, so printer changes do not "
                           "reach the service; ") +
               registerCommand},
              2,
              0},
        // A subscription that starts no notifier (its events are fetched) is no hidden one.
        State{"OnlySubscriptionsThatStartNoNotifier",
              [](CheckTest&) { ASSERT_GT(CreatePullSubscription(), 0); },
              {std::string("CRITICAL subscription: no subscription starts zrk-notifier, so printer changes do not "
                           "reach the service; ") +
               registerCommand},
              2,
              0},
        State{"SubscriptionEndedButStillInTheSchedulersFile",
              LeaveTheEndedSubscriptionInTheFile,
              {std::string("CRITICAL subscription: no subscription starts zrk-notifier, so printer changes do not "
                           "reach the service, though /etc/cups/subscriptions.conf still names one, which "
                           "RegisterZrkNotifier() takes as registered; wait until the scheduler has written "
                           "/etc/cups/subscriptions.conf without it (within its DirtyCleanInterval, 30 s by "
                           "default), then ") +
               registerCommand},
              2,
              0},
        State{"TwoSubscriptions",
              nullptr,
              {std::string("WARNING subscription: 2 subscriptions start zrk-notifier (1, 2), so the service is told "
                           "of each printer change 2 times; ") +
               registerAfresh},
              1,
              2},
        State{"SubscriptionForSomeEventsWithALease",
              SubscribeForSomeEventsWithALease,
              {std::string("WARNING subscription: subscription 1 requested by root starts zrk-notifier "
                           "(zrk-notifier://), but it is for the events printer-added, printer-deleted, not "
                           "printer-modified and its lease ends after 3600 s (notify-lease-duration is not 0), so "
                           "changes of those kinds do not reach the service; ") +
               registerAfresh},
              1,
              0},
        State{"SubscriptionForJobEventsOnly",
              SubscribeForJobEventsOnly,
              {std::string("CRITICAL subscription: subscription 1 requested by root starts zrk-notifier "
                           "(zrk-notifier://), but only for the events job-state-changed, so no printer change "
                           "reaches the service; ") +
               registerAfresh},
              2,
              0},
        State{"QueueWithTheOlderPpd",
              GiveTheOlderPpd,
              {std::string("WARNING queue Office: zrk://office, its PPD is an older one that sends PDF to zrk-filter "
                           "past CUPS PDF processing, accepts jobs, enabled, alerts: none; ") +
               giveDriver},
              1},
        State{"QueueOfTheRawJobsModel",
              GiveTheRawJobsModel,
              {std::string("OK queue Office: zrk://office, ") + currentDriver +
               ", raw jobs too, open accounting, accepts jobs, enabled, alerts: none"},
              0},
        State{"QueueOfTheStrictModel",
              GiveTheStrictModel,
              {std::string("OK queue Office: zrk://office, ") + currentDriver +
               ", raw jobs too, strict accounting, accepts jobs, enabled, alerts: none"},
              0},
        State{"StrictQueueWhoseRawJobsGoAroundTheFilter",
              GiveAStrictPpdWithoutTheRawLine,
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
               ", strict accounting, but its raw jobs go around zrk-filter and print unreported, accepts jobs, "
               "enabled, alerts: none; give it the current driver, as root: lpadmin -p Office -m "
               "lsb/usr/zrk-print-agent/zrk-print-agent-strict.ppd"},
              1},
        Measuring(State{"StrictQueueWhoseJobWaitsForTheService",
              LeaveAStrictJobWaiting,
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
                   ", raw jobs too, strict accounting, accepts jobs, enabled, alerts: zrk-service-unreachable-warning, "
                   "so a job of it could not reach the print agent service, message: \"Job {job} on Office waits for "
                   "the print agent service, which cannot be asked; it prints once the service decides\", job {job} "
                   "waits for the print agent service since \"{since}\", 1 job waits behind it; start or repair the "
                   "print agent service; the alert goes with the next job of the queue that reaches it; the jobs go on "
                   "by themselves once the service answers",
               serviceDown},
              1}, {{"waiting_jobs", "1"}, {"longest_wait", "[0-9]+s"}}),
        // A held job waits for nobody, whatever its status still says.
        State{"StrictQueueWhoseWaitingJobWasHeld",
              HoldTheWaitingStrictJob,
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
                   ", raw jobs too, strict accounting, accepts jobs, enabled, alerts: zrk-service-unreachable-warning, "
                   "so a job of it could not reach the print agent service; start or repair the print agent service; "
                   "the alert goes with the next job of the queue that reaches it",
               serviceDown},
              1},
        Measuring(State{"StrictQueueWhoseJobStoppedAfterWaitingAsLongAsMaxJobTimeAllows",
              LeaveAStrictJobStoppedAfterWaiting,
              {std::string("CRITICAL queue Office: zrk://office, ") + currentDriver +
                   ", raw jobs too, strict accounting, accepts jobs, enabled, alerts: zrk-service-unreachable-warning, "
                   "so a job of it could not reach the print agent service, message: \"Job {job} on Office stops "
                   "unprinted after waiting 5 s for the print agent service, before the scheduler cancels it "
                   "(MaxJobTime 8 of /etc/cups/cupsd.conf); restart it once the service answers: lp -i {job} -H "
                   "restart; the service could not be asked: the print agent service at 127.0.0.1:56564 refused the "
                   "connection\", job {job} "
                   "stopped unprinted after waiting for the print agent service as long as MaxJobTime allows, "
                   "\"MaxJobTime 8 of /etc/cups/cupsd.conf\" leaves a job less than the 1230 s the print agent "
                   "service may take to decide it, so such a job stops unprinted; start or repair the print agent "
                   "service; the alert goes with the next job of the queue that reaches it; once the service answers, "
                   "restart it as root: lp -i {job} -H restart; allow at least 1290 s, or no limit, which restarts CUPS and so "
                   "deletes the backups in /var/spool/cups/tmp, as root: cupsctl MaxJobTime=0",
               serviceDown},
              2}, {{"stopped_jobs", "1"}}),
        State{"StrictQueueOnAServerWhoseMaxJobTimeIsTooShort",
              [](CheckTest& test) {
                SetMaxJobTime(test, 600);
                GiveTheStrictModel(test);
              },
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
               ", raw jobs too, strict accounting, accepts jobs, enabled, alerts: none, \"MaxJobTime 600 of "
               "/etc/cups/cupsd.conf\" leaves a job less than the 1230 s the print agent service may take to decide "
               "it, so such a job stops unprinted; allow at least 1290 s, or no limit, which restarts CUPS and so deletes "
               "the backups in /var/spool/cups/tmp, as root: cupsctl MaxJobTime=0"},
              1},
        State{"StrictQueueWhoseFiltersCannotReadCupsdConf",
              [](CheckTest& test) {
                GiveTheStrictModel(test);
                ASSERT_EQ(chmod("/etc/cups/cupsd.conf", 0600), 0);
              },
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
               ", raw jobs too, strict accounting, accepts jobs, enabled, alerts: none, the filters, which run as lp, "
               "cannot read /etc/cups/cupsd.conf, so a job of it waits as long as the default MaxJobTime of CUPS "
               "(10800 s) allows; let the filters read it, as root: chgrp lp /etc/cups/cupsd.conf && chmod g+r "
               "/etc/cups/cupsd.conf"},
              1,
              1,
              "debug",
              true},
        State{"StrictQueueWhoseOwnersMayMoveJobs",
              LetOwnersMoveJobs,
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
               ", raw jobs too, strict accounting, accepts jobs, enabled, alerts: none, others than administrators "
               "may move its jobs to another queue, where they may print unaccounted: \"the policy default requires no "
               "user for CUPS-Move-Job\"; let only administrators move jobs: a <Limit CUPS-Move-Job> with AuthType "
               "Default and Require user @SYSTEM, before any other Limit that names it, in that policy of "
               "/etc/cups/cupsd.conf (man zrk-print-agent, Moving jobs off a strict queue)"},
              1},
        State{"StrictModelQueueWithoutTheAgentsUri",
              MakeAStrictQueueElsewhere,
              {"CRITICAL queue StrictSocket: strict accounting, but its device URI holds no zrk://, so none of its "
               "jobs prints; make it send its jobs to the print agent, as root: lpadmin -p StrictSocket -v "
               "zrk://strictsocket"},
              2},
        State{"StrictQueueWhoseRefusedJobStayedStopped",
              LeaveARefusedStrictJobStopped,
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
               ", raw jobs too, strict accounting, accepts jobs, enabled, alerts: none, message: \"{message}\", job {job} "
               "stopped "
               "unprinted, never to print, and hold up the CUPS clients that forward jobs to the queue; clear it as "
               "root: cancel {job}"},
              1},
        // As CUPS writes it (ConfigFilePerm 0640, root and group lp): the filters, of group lp, read it.
        State{"StrictQueueOnAServerWhoseCupsdConfIsAsCupsWritesIt",
              [](CheckTest& test) {
                GiveTheStrictModel(test);
                const group* lp = getgrnam("lp");
                ASSERT_NE(lp, nullptr);
                ASSERT_EQ(chown("/etc/cups/cupsd.conf", 0, lp->gr_gid), 0);
                ASSERT_EQ(chmod("/etc/cups/cupsd.conf", 0640), 0);
              },
              {std::string("OK queue Office: zrk://office, ") + currentDriver +
               ", raw jobs too, strict accounting, accepts jobs, enabled, alerts: none"},
              0,
              1,
              "debug",
              true},
        State{"DisabledQueueWithAMessage",
              DisableWithAMessage,
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
               ", open accounting, accepts jobs, disabled, alerts: paused, message: \"the toner\u2019s out\"; as root: "
               "cupsenable "
               "Office"},
              1},
        State{"QueueThatRejectsJobs",
              RejectJobs,
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
               ", open accounting, rejects jobs, enabled, alerts: none, message: \"Rejecting Jobs\"; as root: "
               "cupsaccept Office"},
              1},
        // The weightiest flaw decides the queue's line, whichever comes last.
        State{"DisabledQueueWithAPpdLargerThanAnyDriversPpd",
              [](CheckTest&) {
                Client({"lpadmin", "-p", "Office", "-P", HugePpd()});
                Client({"cupsdisable", "Office"});
              },
              {"UNKNOWN queue Office: zrk://office, its PPD cannot be read back, or is larger than any driver\u2019s, "
               "accepts jobs, disabled, alerts: paused, message: Paused; check again; lpoptions -p Office -l shows "
               "whether it can be read; as root: cupsenable Office"},
              3},
        State{"QueueWithAPpdOfTheMostTheCheckReads",
              [](CheckTest&) {
                Client({"lpadmin", "-p", "Office", "-P", PpdOfSize(Documented::checkPpdSizeLimit, "large.ppd")});
              },
              {},
              0},
        State{"ZrkQueueWithoutPpdBesideOtherQueues",
              [](CheckTest&) {
                Client({"lpadmin", "-p", "Bare", "-E", "-v", "zrk://bare"});
                Client({"lpadmin", "-p", "Elsewhere", "-E", "-v", "file:///dev/null", "-P", PrintServer::ShippedPpd()});
              },
              {"WARNING queue Bare: zrk://bare, it has no PPD, so its jobs are not reported, accepts jobs, enabled, "
               "alerts: none; give it the current driver, as root: lpadmin -p Bare -m "
               "lsb/usr/zrk-print-agent/zrk-print-agent.ppd"},
              1},
        // The filter takes a queue as the agent's when zrk:// stands anywhere in its device URI.
        State{"QueueOfAnotherSchemeWhoseUriHoldsZrk",
              [](CheckTest& test) {
                test.Server().scheduler.AddBackendScript("relay", "#!/bin/sh\n[ $# -eq 0 ] && exit 0\ncat >/dev/null\n",
                                                         0700);
                Client({"lpadmin", "-p", "Relayed", "-E", "-v", "relay://host/zrk://office", "-P",
                        PrintServer::ShippedPpd()});
              },
              {std::string("OK queue Relayed: relay://host/zrk://office, ") + currentDriver +
               ", open accounting, accepts jobs, enabled, alerts: none"},
              0},
        // Names and messages from outside are quoted, as valid UTF-8, and no line holds a "|".
        State{"QueuesWhoseNamesAndMessagesHoldWhatALineMayNot",
              NameQueuesAwkwardly,
              {std::string("WARNING queue \"Q\\x7c2\": zrk://q, ") + currentDriver +
                   ", open accounting, accepts jobs, disabled, alerts: paused, message: \"a\\xffb\"; as root: "
                   "cupsenable Q\"$(printf \\\\174)\"2",
               std::string("OK queue \"R\\u009b2J\": zrk://r, ") + currentDriver +
                   ", open accounting, accepts jobs, enabled, alerts: none"},
              1},
        State{"NoZrkQueue",
              DeleteTheQueue,
              {std::string("WARNING queues: no queue sends its jobs to zrk://, so no job is reported; ") + makeQueue},
              1,
              1,
              "debug",
              false,
              {"queue Office"}},
        // lpadmin refuses a zrk:// queue until the print agent's backend is there.
        State{"NoZrkQueueNorBackend",
              [](CheckTest& test) {
                DeleteTheQueue(test);
                unlink((test.Server().scheduler.ServerBin() + "/backend/zrk").c_str());
              },
              {std::string("WARNING queues: no queue sends its jobs to zrk://, so no job is reported, and there is "
                           "no zrk backend ({serverbin}/backend/zrk), without which lpadmin refuses to make one; "
                           "install the print agent, whose zrk backend that is, then ") +
               makeQueue},
              1,
              1,
              "debug",
              false,
              {"queue Office"}},
        // As a fresh install of the package is, before the print agent is installed and registered,
        // with Debian's log level: what the README tells.
        State{"FreshInstall",
              MakeItAFreshInstall,
              {std::string("CRITICAL subscription: no subscription starts zrk-notifier, so printer changes do not "
                           "reach the service; ") +
                   registerCommand,
               std::string("WARNING queues: no queue sends its jobs to zrk://, so no job is reported, and there is "
                           "no zrk backend ({serverbin}/backend/zrk), without which lpadmin refuses to make one; "
                           "install the print agent, whose zrk backend that is, then ") +
                   makeQueue,
               serviceDown,
               "OK log level: LogLevel warn of /etc/cups/cupsd.conf: the WARNING: lines of zrk-filter and "
               "zrk-notifier reach the error log"},
              2,
              0,
              "warn",
              false,
              {"queue Office"}},
        State{"ServiceDown", [](CheckTest& test) { test.Server().agent.Stop(); }, {serviceDown}, 1},
        State{"ServicePortTakesNoConnection",
              [](CheckTest& test) { test.HoldPortTakingNoConnection(); },
              {"WARNING service: 127.0.0.1:56564 takes no connection within 2 s, so the jobs of open queues print "
               "unreported and those of strict queues wait; see what holds the port, as root: ss -ltnp sport = :56564"},
              1},
        State{"QueueAlertedByAJobThatCouldNotReachTheService",
              PrintWithoutService,
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
                   ", open accounting, accepts jobs, enabled, alerts: zrk-service-unreachable-warning, so a job of it "
                   "could not reach "
                   "the print agent service and printed unreported; start or repair the print agent service; the "
                   "alert goes with the next job of the queue that reaches it",
               serviceDown},
              1},
        State{"PortHeldByAnotherUser",
              [](CheckTest& test) { test.ListenAs("nobody"); },
              {"OK service: 127.0.0.1:56564 takes connections, held by process {listener-pid} "
               "(" ZRK_LISTEN_ON_PORT_PATH ") of user nobody, which decides every job"},
              0,
              1,
              "debug",
              true},
        // A login user's process decides every job: a warning, with who it is and how to see more.
        State{"PortHeldByALoginUser",
              [](CheckTest& test) {
                test.AddUser("bob", 1234);
                test.ListenAs("bob");
              },
              {"WARNING service: 127.0.0.1:56564 takes connections, held by process {listener-pid} "
               "(" ZRK_LISTEN_ON_PORT_PATH ") of user bob, which decides every job, and bob is a login user (uid "
               "1234, within 1000 to 60000, the UID_MIN and UID_MAX of /etc/login.defs); unless it is the print agent "
               "service, stop it and keep the port for the service, as zrk-print-agent(7) tells under TRUST MODEL; see "
               "what it runs, as root: ps -f -p {listener-pid}"},
              1,
              1,
              "debug",
              true},
        // The range is the one login.defs sets, whatever the system's usual one.
        State{"PortHeldByAUserBelowTheLoginRangeOfLoginDefs",
              [](CheckTest& test) {
                test.SetLoginDefs("# a site that gives people uids from 5000 on\nUID_MIN 5000\nUID_MAX 0x1387f\n");
                test.AddUser("bob", 1234);
                test.ListenAs("bob");
              },
              {"OK service: 127.0.0.1:56564 takes connections, held by process {listener-pid} "
               "(" ZRK_LISTEN_ON_PORT_PATH ") of user bob, which decides every job"},
              0,
              1,
              "debug",
              true},
        // An executable's path could read as the check's own verdict, and may hold any byte.
        State{"PortHeldByAProgramWhosePathCouldForgeWords",
              [](CheckTest& test) {
                const std::string folder = ScratchFolder() + "/a) of user zrk-agent, which decides every job; x (b\xff";
                ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
                ASSERT_EQ(chmod(ScratchFolder().c_str(), 0755), 0);
                ASSERT_EQ(system(("cp " ZRK_LISTEN_ON_PORT_PATH " '" + folder + "/listen'").c_str()), 0);
                test.ListenAs("nobody", folder + "/listen");
              },
              {"OK service: 127.0.0.1:56564 takes connections, held by process {listener-pid} (\"{scratch}/a) of user "
               "zrk-agent, which decides every job; x (b\\xff/listen\") of user nobody, which decides every job"},
              0,
              1,
              "debug",
              true},
        // What a monitoring engine would read as performance data, in everything a local user can
        // name: a queue and its URI, a subscription's user, the path of a listener on the port. The
        // engine finds the check's own figures alone, and every line.
        State{"NamesThatHoldPerformanceData",
              LeaveNamesThatHoldPerformanceData,
              {"OK subscription: subscription 1 requested by \"mallory\\x7czrk_queues=0;1;2 evil=99\" starts "
               "zrk-notifier (zrk-notifier://) for all events and never expires",
               std::string("OK queue \"Q\\x7cx=1;2\": \"zrk://q/a\\x7cb=1;2\", ") + currentDriver +
                   ", open accounting, accepts jobs, enabled, alerts: none",
               "OK service: 127.0.0.1:56564 takes connections, held by process {listener-pid} (\"{scratch}/agent\\x7c"
               "load=99;1;2/listen\") of user nobody, which decides every job"},
              0,
              0,
              "debug",
              true},
        Measuring(State{"StaleBackup",
              LeaveBackupOfEndedJob,
              {"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup", backupEnded},
              1}, {{"backups", "1"}}),
        Measuring(State{"BackupOfAnAbortedJob",
              LeaveBackupOfAbortedJob,
              {"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup",
               "WARNING backup tmp-zrk-job-{job}: job {job} is aborted, the backup is 20 min old, and nothing removes "
               "it; remove it, as root: rm /var/spool/cups/tmp/tmp-zrk-job-{job}"},
              1}, {{"backups", "1"}}),
        Measuring(State{"BackupOfAJobTheSchedulerDoesNotKnow",
              [](CheckTest&) {
                WriteFile(BackupPath("4242"), "%PDF-1.4\n", 0660);
                MakeOld(BackupPath("4242"), 2 * 86400 + 60);
              },
              {"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup", Unknown("4242", "2 d")},
              1}, {{"backups", "1"}}),
        // The last job id CUPS can give has ten digits.
        Measuring(State{"BackupOfTheLastJobIdCupsCanGive",
              [](CheckTest&) {
                WriteFile(BackupPath("2147483647"), "%PDF-1.4\n", 0660);
                MakeOld(BackupPath("2147483647"), 10 * 60 + 10);
                WriteFile(BackupPath("2147483648"), "%PDF-1.4\n", 0660);
              },
              {"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup", Unknown("2147483647", "10 min")},
              1}, {{"backups", "1"}}),
        Measuring(State{"BackupOfAHeldJob",
              LeaveBackupOfHeldJob,
              {"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup",
               "OK backup tmp-zrk-job-{job}: job {job} is pending-held, the backup is 5 min old"},
              0}, {{"backups", "1"}}),
        // Anyone of group lp may plant names: the first few are told, the others counted.
        Measuring(State{"ManyPlantedBackups",
              [](CheckTest&) { PlantBackups(9001, 40); },
              {"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 40 backups", Unknown("9001", "5 min"),
               Unknown("9002", "5 min"), Unknown("9003", "5 min"), Unknown("9004", "5 min"), Unknown("9005", "5 min"),
               std::string("WARNING other backups: 35 more backups, of jobs 9006 to 9040: 35 of jobs the scheduler "
                           "does not know, 0 of ended jobs, 0 of jobs still to print; ") +
                   "remove, as root, each of /var/spool/cups/tmp/tmp-zrk-job-ID whose job has ended or is not known "
                   "(lpstat -W all -o lists the jobs)"},
              1}, {{"backups", "40"}}),
        // CUPS keeps the folder 1770: without the sticky bit, anyone who may write it may replace a backup.
        State{"SpoolFolderWritableByAllWithoutTheStickyBit",
              [](CheckTest&) { ASSERT_EQ(chmod(spoolTmpFolder, 0777), 0); },
              {"WARNING spool: /var/spool/cups/tmp belongs to {spool-owner}, mode 0777, without the sticky bit, so "
               "others than the filter may replace a backup before the service reads it, and holds no backup; give "
               "it the owner and mode CUPS gives it, as root: chown root:lp /var/spool/cups/tmp && chmod 1770 "
               "/var/spool/cups/tmp"},
              1},
        State{"SpoolFolderMissing",
              [](CheckTest&) { ASSERT_EQ(rmdir(spoolTmpFolder), 0); },
              {"WARNING spool: /var/spool/cups/tmp is missing, so the filter cannot keep a backup of a job; restart "
               "CUPS, which makes it, as root: systemctl restart cups"},
              1},
        State{"LogLevelError",
              nullptr,
              {"WARNING log level: LogLevel error of /etc/cups/cupsd.conf: the WARNING: lines of zrk-filter and "
               "zrk-notifier do not reach the error log, so jobs printed unreported go untold; set LogLevel warn in "
               "/etc/cups/cupsd.conf and restart CUPS, or do both at once, as root: cupsctl LogLevel=warn"},
              1,
              1,
              "error"},
        State{"NoLogLevelSoCupsKeepsItsDefault",
              [](CheckTest&) {
                std::string conf = ReadFile("/etc/cups/cupsd.conf");
                conf.erase(0, conf.find('\n') + 1);
                ASSERT_THAT(conf, Not(HasSubstr("LogLevel")));
                WriteFile("/etc/cups/cupsd.conf", conf);
              },
              {"OK log level: no LogLevel in /etc/cups/cupsd.conf, so CUPS keeps its default, warn: the WARNING: "
               "lines of zrk-filter and zrk-notifier reach the error log"},
              0},
        State{"NoCupsdConf",
              [](CheckTest&) { ASSERT_EQ(unlink("/etc/cups/cupsd.conf"), 0); },
              {"OK log level: /etc/cups/cupsd.conf is missing, so CUPS keeps its default, warn: the WARNING: lines of "
               "zrk-filter and zrk-notifier reach the error log"},
              0},
        State{"FilterMissing",
              [](CheckTest& test) { unlink((test.Server().scheduler.ServerBin() + "/filter/zrk-filter").c_str()); },
              {"CRITICAL zrk-filter: {serverbin}/filter/zrk-filter is missing, so CUPS cannot run it; install the "
               "package again, as root: apt-get install --reinstall zrk-print-agent-cups"},
              2},
        State{"FilterNotExecutable",
              [](CheckTest&) { chmod((ScratchFolder() + "/programs/zrk-filter").c_str(), 0644); },
              {"CRITICAL zrk-filter: {serverbin}/filter/zrk-filter (a link to {programs}/zrk-filter) is not "
               "executable (mode 0644), so CUPS cannot run it; as root: chmod 0755 {serverbin}/filter/zrk-filter"},
              2},
        State{"NotifierWritableByOthers",
              [](CheckTest&) { chmod((ScratchFolder() + "/programs/zrk-notifier").c_str(), 0757); },
              {"CRITICAL zrk-notifier: {serverbin}/notifier/zrk-notifier (a link to {programs}/zrk-notifier) may be "
               "written by others (mode 0757), so CUPS refuses to run it; as root: chown root:root "
               "{serverbin}/notifier/zrk-notifier && chmod 0755 {serverbin}/notifier/zrk-notifier"},
              2},
        State{"FilterFolderWritableByItsGroup",
              [](CheckTest& test) { chmod((test.Server().scheduler.ServerBin() + "/filter").c_str(), 0775); },
              {"CRITICAL zrk-filter: {serverbin}/filter/zrk-filter (a link to {programs}/zrk-filter) is in the folder "
               "{serverbin}/filter, which may be written by others (mode 0775), so CUPS refuses to run it; as root: "
               "chown root:root {serverbin}/filter && chmod 0755 {serverbin}/filter"},
              2},
        State{"NotifierOfAnotherUser",
              [](CheckTest&) {
                ASSERT_EQ(lchown((ScratchFolder() + "/programs/zrk-notifier").c_str(), 65534, 65534), 0);
              },
              {"CRITICAL zrk-notifier: {serverbin}/notifier/zrk-notifier (a link to {programs}/zrk-notifier) belongs "
               "to nobody, not root, so CUPS refuses to run it; as root: chown root:root "
               "{serverbin}/notifier/zrk-notifier && chmod 0755 {serverbin}/notifier/zrk-notifier"},
              2,
              1,
              "debug",
              true},
        // CUPS ignores a ServerBin line without a value and keeps its own, as the check does: the
        // test's programs are put where this build's ServerBin is.
        State{"EmptyServerBinLine",
              [](CheckTest& test) {
                WriteFile("/etc/cups/cups-files.conf", "SystemGroup root\nServerBin\nLogFileGroup root\n");
                ASSERT_EQ(mount(test.Server().scheduler.ServerBin().c_str(), ZRK_CUPS_SERVERBIN_PATH, nullptr, MS_BIND,
                                nullptr),
                          0);
              },
              {"OK zrk-filter: " ZRK_CUPS_SERVERBIN_PATH "/filter/zrk-filter (a link to {programs}/zrk-filter) "
               "belongs to root, mode 0755, in a folder of root, mode 0755",
               "OK zrk-notifier: " ZRK_CUPS_SERVERBIN_PATH "/notifier/zrk-notifier (a link to "
               "{programs}/zrk-notifier) belongs to root, mode 0755, in a folder of root, mode 0755"},
              0},
        // A scheduler reached at its port on this machine when its socket is gone, over IPv4 or IPv6.
        State{"SchedulerOnItsIpv4PortAlone",
              TakeAwayTheSocket,
              {"OK scheduler: the local CUPS scheduler answers at 127.0.0.1:631"},
              0},
        State{"SchedulerOnItsIpv6PortAlone",
              TakeAwayTheSocket,
              {"OK scheduler: the local CUPS scheduler answers at [::1]:631"},
              0,
              1,
              "debug",
              false,
              {},
              Places::SocketAndIpv6},
        // A cupsd of root's runs, and none of its places takes a connection.
        Measuring(State{
            "SchedulerRunsWhereNoPlaceOfItsTakesAConnection",
            [](CheckTest& test) {
              TakeAwayTheSocket(test);
              const std::vector<pid_t> cupsd = RunningProcesses("cupsd");
              ASSERT_EQ(cupsd.size(), 1u);
              test.Set("cupsd-pid", std::to_string(cupsd[0]));
            },
            {std::string("CRITICAL scheduler: the local CUPS scheduler runs but does not answer: cupsd runs as "
                         "process {cupsd-pid}; ") +
                 restartCups,
             std::string("UNKNOWN subscription") + withoutScheduler, std::string("UNKNOWN queues") + withoutScheduler},
            2,
            1,
            "debug",
            false,
            {"queue Office"},
            Places::SocketAlone}, {{"waiting_jobs", "U"}, {"stopped_jobs", "U"}, {"longest_wait", "U"}}),
        Measuring(State{"SchedulerStopped",
              [](CheckTest& test) { test.Server().scheduler.Stop(); },
              SchedulerStoppedLines(),
              2,
              1,
              "debug",
              false,
              {"queue Office"}}, {{"waiting_jobs", "U"}, {"stopped_jobs", "U"}, {"longest_wait", "U"}}),
        // No process of another user, nor one of root's that only calls itself cupsd, is the scheduler.
        Measuring(State{"SchedulerStoppedBesideProcessesNamedCupsd",
              [](CheckTest& test) {
                test.Server().scheduler.Stop();
                RunProcessesNamedCupsd(test);
              },
              SchedulerStoppedLines(),
              2,
              1,
              "debug",
              true,
              {"queue Office"}}, {{"waiting_jobs", "U"}, {"stopped_jobs", "U"}, {"longest_wait", "U"}}),
        // Nor is the scheduler of a container, whose processes this machine's /proc shows too.
        Measuring(State{"SchedulerStoppedBesideSchedulersOfContainers",
              StopTheSchedulerBesideSchedulersOfContainers,
              SchedulerStoppedLines(),
              2,
              1,
              "debug",
              false,
              {"queue Office"}}, {{"waiting_jobs", "U"}, {"stopped_jobs", "U"}, {"longest_wait", "U"}}),
        Measuring(State{"SchedulerStoppedWithABackupLeft",
              [](CheckTest& test) {
                test.Server().scheduler.Stop();
                WriteFile(BackupPath("77"), "%PDF-1.4\n", 0660);
              },
              SchedulerStoppedLines({"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup",
                                     std::string("UNKNOWN backups") + withoutScheduler}),
              2,
              1,
              "debug",
              false,
              {"queue Office"}}, {{"waiting_jobs", "U"}, {"stopped_jobs", "U"}, {"longest_wait", "U"}, {"backups", "1"}})),
    RowName());

// The README shows what the check says on a fresh install: its first line, up to where it leaves
// the figures out, and its exit status.
TEST_F(CheckTest, ReadmeShowsWhatItSaysOnAFreshInstall) {
  MakeServer("warn", 0);
  MakeItAFreshInstall(*this);
  const std::string readme = ReadFile(std::string(ZRK_SOURCE_DIR) + "/README.md");
  std::smatch shown;
  ASSERT_TRUE(std::regex_search(readme, shown, std::regex("\n(zrk-print-agent-check [A-Z]+: [^\n]*?) \\.\\.\\.\n")))
      << "the README quotes the first line, its figures cut short by ...";
  ASSERT_TRUE(std::regex_search(readme, std::regex("the check ends with exit status 2 ")));

  const ProcessResult result = RunCheck();
  const ZrkTest::RunTrace trace(result);

  EXPECT_EQ(result.exitStatus, 2);
  const std::string firstLine = result.output.substr(0, result.output.find('\n'));
  EXPECT_EQ(firstLine.substr(0, shown[1].length()), shown[1].str());
}

// The manual page's CHECKS section names every check whose line a healthy server shows, in the
// order of the lines: a check added to the table is added there too. A word in italics stands for
// any text ("queue NAME").
TEST(CheckManualPage, NamesEachCheckInTheOrderOfItsLine) {
  const std::string page = ReadFile(std::string(ZRK_SOURCE_DIR) + "/man/zrk-print-agent-check.8");
  const auto begin = page.find("\n.SH CHECKS\n");
  const auto end = page.find("\n.SH ", begin + 1);
  ASSERT_NE(begin, std::string::npos);
  std::istringstream section(page.substr(begin, end - begin));
  std::vector<std::string> named;
  bool tag = false;
  for (std::string line; std::getline(section, line);) {
    if (tag) {
      // .B word / .BR word ", " word / .BI word " ITALIC"
      std::smatch words;
      const std::string rest = line.substr(line.find(' ') + 1);
      if (line.rfind(".BI ", 0) == 0 && std::regex_match(rest, words, std::regex(R"((\S+) " [A-Z]+")"))) {
        named.push_back(words[1].str() + " .+");
      } else if (line.rfind(".BR ", 0) == 0) {
        static const std::regex word(R"((^|", " )([^" ]+))");
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), word); it != std::sregex_iterator(); ++it) {
          named.push_back((*it)[2]);
        }
      } else {
        named.push_back(rest);
      }
    }
    tag = line == ".TP";
  }
  const std::vector<std::string> lines = HealthyLineNames();
  ASSERT_EQ(named.size(), lines.size()) << ::testing::PrintToString(named) << " against "
                                        << ::testing::PrintToString(lines);
  for (std::size_t at = 0; at < lines.size(); ++at) {
    EXPECT_TRUE(std::regex_match(lines[at], std::regex(named[at]))) << named[at] << " against " << lines[at];
  }
}

}  // namespace
