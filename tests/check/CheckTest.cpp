// zrk-print-agent-check, the real program, against a private print server (a real scheduler with
// the built zrk-filter and zrk-notifier, a zrk:// queue of the shipped PPD, the notifier's
// subscription and the stand-in service) in each state of a table: each row makes its state from
// the healthy one and says the lines and the exit status the check must give. A row names only
// the lines that differ from the healthy ones; the check must print exactly those, in place of
// the healthy lines of the same names, and the others as in the healthy state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CupsScheduler.h"
#include "Files.h"
#include "PrintServer.h"
#include "Process.h"
#include "RawService.h"
#include "RowName.h"
#include "SamplePdf.h"
#include "SchedulerSubscriptions.h"
#include "SpoolFolder.h"

namespace {

using namespace ZrkTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* registerCommand =
    "register it as root with RegisterZrkNotifier() of /usr/lib/zrk-print-agent/libzrk-ipp-tools.so, which "
    "restarts CUPS: python3 -c \"import ctypes, sys; ctypes.CDLL(sys.argv[1]).RegisterZrkNotifier()\" "
    "/usr/lib/zrk-print-agent/libzrk-ipp-tools.so";
constexpr const char* currentDriver = "its PPD takes the PDF of CUPS PDF processing through zrk-filter";
constexpr const char* giveDriver =
    "give it the current driver: lpadmin -p Office -m lsb/usr/zrk-print-agent/zrk-print-agent.ppd";
constexpr const char* serviceDown =
    "WARNING service: nothing listens on 127.0.0.1:56564, so jobs print unreported; start the print agent service";

// The healthy lines; {NAME} stands for what only the running test knows (see Expand).
const std::vector<std::string> healthyLines = {
    "OK scheduler: the local CUPS scheduler answers",
    "OK subscription: subscription 1 of root starts zrk-notifier (zrk-notifier://) for all events and never expires",
    std::string("OK zrk-filter: {serverbin}/filter/zrk-filter (a link to {programs}/zrk-filter) belongs to root, ") +
        "mode 0755, in a folder of root, mode 0755",
    std::string("OK zrk-notifier: {serverbin}/notifier/zrk-notifier (a link to {programs}/zrk-notifier) belongs to ") +
        "root, mode 0755, in a folder of root, mode 0755",
    std::string("OK queue Office: zrk://office, ") + currentDriver + ", accepts jobs, enabled, alerts: none",
    std::string("OK service: 127.0.0.1:56564 takes connections, held by process {test-pid} ({test-program}) of ") +
        "user root, which decides every job",
    "OK spool: /var/spool/cups/tmp belongs to {spool}, and holds no backup",
    std::string("OK log level: LogLevel debug of /etc/cups/cupsd.conf: the WARNING: lines of zrk-filter and ") +
        "zrk-notifier reach the error log",
};

// The name of a check's line: between its status and the first ": ".
std::string NameOf(const std::string& line) {
  const auto start = line.find(' ') + 1;
  return line.substr(start, line.find(": ", start) - start);
}

std::vector<std::string> LinesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (auto end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  if (start < output.size()) lines.push_back(output.substr(start));
  return lines;
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

// Makes the file's time of change so many seconds ago.
void MakeOld(const std::string& path, std::time_t seconds) {
  const timeval then{std::time(nullptr) - seconds, 0};
  const timeval times[2] = {then, then};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// The scheduler makes its spool folder root's and group lp's, mode 1770, when it starts as root.
// Run by another user, the namespace has no group lp, and the folder stays as the namespace made it.
std::string SpoolOwnerAndMode() {
  if (CupsScheduler::RunsAsRoot()) return "root:lp, mode 1770";
  struct stat status = {};
  stat(spoolTmpFolder, &status);
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  return "root:root, mode " + std::string(mode);
}

class CheckTest : public ::testing::Test {
 public:
  // What the rows arrange their states with.
  PrintServer& Server() { return *server_; }
  void Set(const std::string& name, const std::string& value) { values_[name] = value; }

  // Holds the service's port as another program of the user would, in place of the stand-in.
  void ListenAs(const std::string& user) {
    Server().agent.Stop();
    ProcessSpec spec;
    spec.program = ZRK_RUN_AS_PATH;
    spec.arguments = {"zrk-run-as", user, ZRK_LISTEN_ON_PORT_PATH, "56564"};
    listener_ = std::make_unique<Child>(spec);
    ASSERT_TRUE(listener_->WaitForErrors("listening\n", std::chrono::seconds(10)));
    Set("listener-pid", std::to_string(listener_->Pid()));
  }

  // Holds the service's port with a full queue of connections, in place of the stand-in: an
  // attempt to connect is neither taken nor refused.
  void HoldPortTakingNoConnection() {
    Server().agent.Stop();
    unaccepting_.emplace();
  }

 protected:
  // A scheduler that cannot run its notifier when it stops retries it until it is killed: the
  // programs get their owner and modes back before it stops.
  void TearDown() override {
    if (!server_) return;
    for (const std::string program : {"zrk-filter", "zrk-notifier"}) {
      const std::string path = ScratchFolder() + "/programs/" + program;
      chmod(path.c_str(), 0755);
      if (lchown(path.c_str(), 0, 0) != 0) ADD_FAILURE() << "cannot give " << path << " back to root";
    }
  }

  // The print server in the healthy state: a queue of the shipped PPD and the subscriptions,
  // made after the queue so that the notifier has no change to tell the service.
  void MakeServer(const std::string& logLevel, int subscriptions) {
    server_ = std::make_unique<PrintServer>(logLevel);
    server_->AddQueue("Office", "zrk://office");
    for (int made = 0; made < subscriptions; ++made) ASSERT_GT(CreateServerSubscription("zrk-notifier://"), 0);
    values_["serverbin"] = server_->scheduler.ServerBin();
    values_["programs"] = ScratchFolder() + "/programs";
    values_["test-pid"] = std::to_string(getpid());
    values_["test-program"] = LinkTarget("/proc/self/exe");
    values_["spool"] = SpoolOwnerAndMode();
  }

  // The text with each {NAME} replaced by its value.
  std::string Expand(std::string text) const {
    for (const auto& [name, value] : values_) {
      const std::string placeholder = "{" + name + "}";
      for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), value);
        at += value.size();
      }
    }
    return text;
  }

  // The healthy lines with the row's in place of those of the same names. A row's line of a name
  // the healthy state has not takes the place of the first line that is gone, if any, else its
  // place among the lines of its kind (see PlaceOf).
  std::vector<std::string> Expected(const std::string& summary, const std::vector<std::string>& changed,
                                    std::vector<std::string> gone) const {
    std::vector<std::string> lines{Expand(summary)};
    for (const std::string& line : healthyLines) lines.push_back(Expand(line));
    for (const std::string& line : changed) {
      const std::string expanded = Expand(line);
      auto same = std::find_if(lines.begin() + 1, lines.end(),
                               [&](const std::string& healthy) { return NameOf(healthy) == NameOf(expanded); });
      if (same == lines.end() && !gone.empty()) {
        same = std::find_if(lines.begin() + 1, lines.end(),
                            [&](const std::string& healthy) { return NameOf(healthy) == gone.front(); });
        gone.erase(gone.begin());
      }
      if (same != lines.end()) {
        *same = expanded;
      } else {
        lines.insert(lines.begin() + static_cast<long>(PlaceOf(lines, NameOf(expanded))), expanded);
      }
    }
    for (const std::string& name : gone) {
      lines.erase(
          std::remove_if(lines.begin() + 1, lines.end(), [&](const std::string& line) { return NameOf(line) == name; }),
          lines.end());
    }
    return lines;
  }

  static ProcessResult RunCheck(const std::vector<std::string>& arguments = {}, const std::string& user = "") {
    ProcessSpec spec;
    spec.program = user.empty() ? ZRK_CHECK_PATH : ZRK_RUN_AS_PATH;
    spec.arguments = user.empty() ? std::vector<std::string>{"zrk-print-agent-check"}
                                  : std::vector<std::string>{"zrk-run-as", user, ZRK_CHECK_PATH};
    spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
    spec.environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C"};
    return ZrkTest::Run(spec, std::chrono::seconds(90));
  }

 private:
  // Where a line of a new name goes: in order among the lines of its kind ("queue ", "backup "),
  // as the check orders them; a first backup after the spool folder's line.
  static std::size_t PlaceOf(const std::vector<std::string>& lines, const std::string& name) {
    const std::string kind = name.substr(0, name.find(' ') + 1);
    std::optional<std::size_t> place;
    for (std::size_t at = 1; at < lines.size(); ++at) {
      const std::string other = NameOf(lines[at]);
      if (other.rfind(kind, 0) == 0 && other < name) place = at + 1;
      if (other.rfind(kind, 0) == 0 && other > name && !place) place = at;
      if (kind == "backup " && other == "spool" && !place) place = at + 1;
    }
    return place.value_or(lines.size());
  }

  std::unique_ptr<PrintServer> server_;
  std::unique_ptr<Child> listener_;
  std::optional<UnacceptingService> unaccepting_;
  std::map<std::string, std::string> values_;
};

// One state of the print server, and what the check must say of it.
struct State {
  const char* name;
  std::function<void(CheckTest&)> arrange;  // from the healthy state to this one
  std::string summary;
  std::vector<std::string> lines;  // those that differ from the healthy ones
  int exitStatus;
  int subscriptions = 1;  // how many the healthy state has
  const char* logLevel = "debug";
  bool needsRoot = false;
  std::vector<std::string> gone = {};  // the names of healthy lines the check does not print
};
void PrintTo(const State& state, std::ostream* out) { *out << state.name; }

class CheckStates : public CheckTest, public ::testing::WithParamInterface<State> {};

TEST_P(CheckStates, PrintsTheLinesAndExitsWithTheStatus) {
  const State& state = GetParam();
  if (state.needsRoot && !CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  MakeServer(state.logLevel, state.subscriptions);
  if (HasFailure()) return;
  if (state.arrange) state.arrange(*this);
  if (HasFailure()) return;

  const ProcessResult result = RunCheck();
  EXPECT_EQ(LinesOf(result.output), Expected(state.summary, state.lines, state.gone));
  EXPECT_EQ(result.exitStatus, state.exitStatus);
  EXPECT_EQ(result.errors, "");
  EXPECT_THAT(result.output, Not(HasSubstr("'"))) << "no line holds an apostrophe";
}

void Client(const std::vector<std::string>& arguments) {
  const ProcessResult result = CupsScheduler::Client(arguments);
  ASSERT_EQ(result.exitStatus, 0) << arguments[0] << ": " << result.errors;
}

// A PPD that sends the PDF as it was sent to zrk-filter, as the driver did before.
std::string OlderPpd() {
  std::string ppd = ReadFile(PrintServer::ShippedPpd());
  const std::string current = "\"application/vnd.cups-pdf application/vnd.cups-zrk 0 zrk-filter\"";
  ppd.replace(ppd.find(current), current.size(), "\"application/pdf application/vnd.cups-zrk 0 zrk-filter\"");
  std::string path = ScratchFolder() + "/older.ppd";
  WriteFile(path, ppd);
  return path;
}

// What a row does to the healthy server before the check runs, one step each.
void SubscribeForSomeEventsWithALease(CheckTest&) {
  CreateServerSubscription("zrk-notifier://", {"printer-added", "printer-deleted"}, 3600);
}
void GiveTheOlderPpd(CheckTest&) { Client({"lpadmin", "-p", "Office", "-P", OlderPpd()}); }
void GiveTheRawJobsModel(CheckTest&) { Client({"lpadmin", "-p", "Office", "-P", PrintServer::RawJobsPpd()}); }
void DisableWithAMessage(CheckTest&) { Client({"cupsdisable", "-r", "the toner's out", "Office"}); }
void RejectJobs(CheckTest&) { Client({"cupsreject", "Office"}); }
void DeleteTheQueue(CheckTest&) { Client({"lpadmin", "-x", "Office"}); }

// A job the scheduler has finished with, and a backup of it that nothing removes.
void LeaveBackupOfEndedJob(CheckTest& test) {
  const std::string pdf = ScratchFolder() + "/report.pdf";
  WriteFile(pdf, SamplePdf("left behind"));
  const int job = test.Server().Print("Office", pdf);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  WriteFile(BackupPath(std::to_string(job)), "%PDF-1.4\n", 0660);
  MakeOld(BackupPath(std::to_string(job)), 3 * 3600 + 60);
  test.Set("job", std::to_string(job));
}

// A held job, whose backup stays while it waits.
void LeaveBackupOfHeldJob(CheckTest& test) {
  const std::string pdf = ScratchFolder() + "/report.pdf";
  WriteFile(pdf, SamplePdf("held"));
  const int job = test.Server().Print("Office", pdf, {"-H", "indefinite"});
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "pending-held");
  WriteFile(BackupPath(std::to_string(job)), "%PDF-1.4\n", 0660);
  MakeOld(BackupPath(std::to_string(job)), 5 * 60 + 10);
  test.Set("job", std::to_string(job));
}

// A job of the queue that could not reach the service: the filter alerts the queue.
void PrintWithoutService(CheckTest& test) {
  test.Server().agent.Stop();
  const std::string pdf = ScratchFolder() + "/report.pdf";
  WriteFile(pdf, SamplePdf("unreported"));
  const int job = test.Server().Print("Office", pdf);
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
}

const std::string backupEnded =
    "WARNING backup tmp-zrk-job-{job}: job {job} is completed, the backup is 3 h old, "
    "and nothing removes it; remove it: rm /var/spool/cups/tmp/tmp-zrk-job-{job}";

INSTANTIATE_TEST_SUITE_P(
    States, CheckStates,
    ::testing::Values(
        State{"RegisteredAndHealthy", nullptr, "zrk-print-agent-check OK: all 8 checks OK", {}, 0},
        State{"NoSubscription",
              nullptr,
              "zrk-print-agent-check CRITICAL: 1 CRITICAL (subscription), 7 OK",
              {std::string("CRITICAL subscription: no subscription starts zrk-notifier, so printer changes do not "
                           "reach the service; ") +
               registerCommand},
              2,
              0},
        State{"TwoSubscriptions",
              nullptr,
              "zrk-print-agent-check WARNING: 1 WARNING (subscription), 7 OK",
              {std::string("WARNING subscription: 2 subscriptions start zrk-notifier (1, 2), so the service is told "
                           "of each printer change 2 times; end them all as root with "
                           "/usr/lib/zrk-print-agent/zrk-cancel-notifier-subscriptions, then ") +
               registerCommand},
              1,
              2},
        State{"SubscriptionForSomeEventsWithALease",
              SubscribeForSomeEventsWithALease,
              "zrk-print-agent-check WARNING: 1 WARNING (subscription), 7 OK",
              {std::string("WARNING subscription: subscription 1 of root starts zrk-notifier (zrk-notifier://), but it "
                           "is for the events printer-added, printer-deleted, not all and its lease ends after 3600 s "
                           "(notify-lease-duration is not 0), so some printer changes may not reach the service; end "
                           "them all as root with /usr/lib/zrk-print-agent/zrk-cancel-notifier-subscriptions, then ") +
               registerCommand},
              1,
              0},
        State{"QueueWithTheOlderPpd",
              GiveTheOlderPpd,
              "zrk-print-agent-check WARNING: 1 WARNING (queue Office), 7 OK",
              {std::string("WARNING queue Office: zrk://office, its PPD is an older one that sends PDF to zrk-filter "
                           "past CUPS PDF processing, accepts jobs, enabled, alerts: none; ") +
               giveDriver},
              1},
        State{"QueueOfTheRawJobsModel",
              GiveTheRawJobsModel,
              "zrk-print-agent-check OK: all 8 checks OK",
              {std::string("OK queue Office: zrk://office, ") + currentDriver +
               ", raw jobs too, accepts jobs, enabled, alerts: none"},
              0},
        State{"DisabledQueueWithAMessage",
              DisableWithAMessage,
              "zrk-print-agent-check WARNING: 1 WARNING (queue Office), 7 OK",
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
               ", accepts jobs, disabled, alerts: paused, message: the toner\u2019s out; cupsenable Office"},
              1},
        State{"QueueThatRejectsJobs",
              RejectJobs,
              "zrk-print-agent-check WARNING: 1 WARNING (queue Office), 7 OK",
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
               ", rejects jobs, enabled, alerts: none, message: Rejecting Jobs; cupsaccept Office"},
              1},
        State{"ZrkQueueWithoutPpdBesideOtherQueues",
              [](CheckTest&) {
                Client({"lpadmin", "-p", "Bare", "-E", "-v", "zrk://bare"});
                Client({"lpadmin", "-p", "Elsewhere", "-E", "-v", "file:///dev/null", "-P", PrintServer::ShippedPpd()});
              },
              "zrk-print-agent-check WARNING: 1 WARNING (queue Bare), 8 OK",
              {"WARNING queue Bare: zrk://bare, it has no PPD, so its jobs are not reported, accepts jobs, enabled, "
               "alerts: none; give it the current driver: lpadmin -p Bare -m "
               "lsb/usr/zrk-print-agent/zrk-print-agent.ppd"},
              1},
        State{"NoZrkQueue",
              DeleteTheQueue,
              "zrk-print-agent-check WARNING: 1 WARNING (queues), 7 OK",
              {"WARNING queues: no queue sends its jobs to zrk://, so no job is reported; make one: lpadmin -p Office "
               "-E -v zrk://office -m lsb/usr/zrk-print-agent/zrk-print-agent.ppd"},
              1,
              1,
              "debug",
              false,
              {"queue Office"}},
        State{"ServiceDown",
              [](CheckTest& test) { test.Server().agent.Stop(); },
              "zrk-print-agent-check WARNING: 1 WARNING (service), 7 OK",
              {serviceDown},
              1},
        State{"ServicePortTakesNoConnection",
              [](CheckTest& test) { test.HoldPortTakingNoConnection(); },
              "zrk-print-agent-check WARNING: 1 WARNING (service), 7 OK",
              {"WARNING service: 127.0.0.1:56564 takes no connection within 2 s, so jobs print unreported; see what "
               "holds the port, as root: ss -ltnp sport = :56564"},
              1},
        State{"QueueAlertedByAJobThatCouldNotReachTheService",
              PrintWithoutService,
              "zrk-print-agent-check WARNING: 2 WARNING (queue Office, service), 6 OK",
              {std::string("WARNING queue Office: zrk://office, ") + currentDriver +
                   ", accepts jobs, enabled, alerts: zrk-service-unreachable-warning, so a job of it could not reach "
                   "the print agent service and printed unreported; start or repair the print agent service; the "
                   "alert goes with the next job of the queue that reaches it",
               serviceDown},
              1},
        State{"PortHeldByAnotherUser",
              [](CheckTest& test) { test.ListenAs("nobody"); },
              "zrk-print-agent-check OK: all 8 checks OK",
              {"OK service: 127.0.0.1:56564 takes connections, held by process {listener-pid} "
               "(" ZRK_LISTEN_ON_PORT_PATH ") of user nobody, which decides every job"},
              0,
              1,
              "debug",
              true},
        State{"StaleBackup",
              LeaveBackupOfEndedJob,
              "zrk-print-agent-check WARNING: 1 WARNING (backup tmp-zrk-job-{job}), 8 OK",
              {"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup", backupEnded},
              1},
        State{"BackupOfAJobTheSchedulerDoesNotKnow",
              [](CheckTest&) {
                WriteFile(BackupPath("4242"), "%PDF-1.4\n", 0660);
                MakeOld(BackupPath("4242"), 2 * 86400 + 60);
              },
              "zrk-print-agent-check WARNING: 1 WARNING (backup tmp-zrk-job-4242), 8 OK",
              {"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup",
               "WARNING backup tmp-zrk-job-4242: job 4242 is not known to the scheduler, the backup is 2 d old; remove "
               "it: rm /var/spool/cups/tmp/tmp-zrk-job-4242"},
              1},
        State{"BackupOfAHeldJob",
              LeaveBackupOfHeldJob,
              "zrk-print-agent-check OK: all 9 checks OK",
              {"OK spool: /var/spool/cups/tmp belongs to {spool}, and holds 1 backup",
               "OK backup tmp-zrk-job-{job}: job {job} is pending-held, the backup is 5 min old"},
              0},
        State{"LogLevelError",
              nullptr,
              "zrk-print-agent-check WARNING: 1 WARNING (log level), 7 OK",
              {"WARNING log level: LogLevel error of /etc/cups/cupsd.conf: the WARNING: lines of zrk-filter and "
               "zrk-notifier do not reach the error log, so jobs printed unreported go untold; cupsctl LogLevel=warn, "
               "or set LogLevel warn in /etc/cups/cupsd.conf and restart CUPS"},
              1,
              1,
              "error"},
        State{"FilterMissing",
              [](CheckTest& test) { unlink((test.Server().scheduler.ServerBin() + "/filter/zrk-filter").c_str()); },
              "zrk-print-agent-check CRITICAL: 1 CRITICAL (zrk-filter), 7 OK",
              {"CRITICAL zrk-filter: {serverbin}/filter/zrk-filter is missing, so CUPS cannot run it; install the "
               "package again: apt-get install --reinstall zrk-print-agent-cups"},
              2},
        State{"NotifierWritableByOthers",
              [](CheckTest&) { chmod((ScratchFolder() + "/programs/zrk-notifier").c_str(), 0757); },
              "zrk-print-agent-check CRITICAL: 1 CRITICAL (zrk-notifier), 7 OK",
              {"CRITICAL zrk-notifier: {serverbin}/notifier/zrk-notifier (a link to {programs}/zrk-notifier) may be "
               "written by others (mode 0757), so CUPS refuses to run it; chown root:root "
               "{serverbin}/notifier/zrk-notifier && chmod 0755 {serverbin}/notifier/zrk-notifier"},
              2},
        State{"FilterFolderWritableByItsGroup",
              [](CheckTest& test) { chmod((test.Server().scheduler.ServerBin() + "/filter").c_str(), 0775); },
              "zrk-print-agent-check CRITICAL: 1 CRITICAL (zrk-filter), 7 OK",
              {"CRITICAL zrk-filter: {serverbin}/filter/zrk-filter (a link to {programs}/zrk-filter) is in the folder "
               "{serverbin}/filter, which may be written by others (mode 0775), so CUPS refuses to run it; chown "
               "root:root {serverbin}/filter && chmod 0755 {serverbin}/filter"},
              2},
        State{"NotifierOfAnotherUser",
              [](CheckTest&) {
                ASSERT_EQ(lchown((ScratchFolder() + "/programs/zrk-notifier").c_str(), 65534, 65534), 0);
              },
              "zrk-print-agent-check CRITICAL: 1 CRITICAL (zrk-notifier), 7 OK",
              {"CRITICAL zrk-notifier: {serverbin}/notifier/zrk-notifier (a link to {programs}/zrk-notifier) belongs "
               "to nobody, not root, so CUPS refuses to run it; chown root:root {serverbin}/notifier/zrk-notifier && "
               "chmod 0755 {serverbin}/notifier/zrk-notifier"},
              2,
              1,
              "debug",
              true},
        State{"SchedulerStopped",
              [](CheckTest& test) { test.Server().scheduler.Stop(); },
              "zrk-print-agent-check CRITICAL: 1 CRITICAL (scheduler), 2 UNKNOWN (subscription, queues), 5 OK",
              {"CRITICAL scheduler: the local CUPS scheduler does not run: /run/cups/cups.sock and its port refuse "
               "connections; start CUPS: systemctl start cups",
               "UNKNOWN subscription: not checked, since the scheduler does not answer; see the scheduler line",
               "UNKNOWN queues: not checked, since the scheduler does not answer; see the scheduler line"},
              2,
              1,
              "debug",
              false,
              {"queue Office"}}),
    RowName());

class CheckRun : public CheckTest {
 protected:
  void SetUp() override { MakeServer("debug", 0); }
};

// The same findings as one JSON document; the quotes of the command to register are escaped.
TEST_F(CheckRun, JsonTellsTheSameFindings) {
  const ProcessResult result = RunCheck({"--json"});
  EXPECT_EQ(result.exitStatus, 2);
  const std::string expected = Expand(
      "{\"status\":\"CRITICAL\",\"exit_status\":2,\"summary\":\"zrk-print-agent-check CRITICAL: 1 CRITICAL "
      "(subscription), 7 OK\",\"checks\":[\n"
      "{\"name\":\"scheduler\",\"status\":\"OK\",\"found\":\"the local CUPS scheduler answers\",\"what_to_do\":\"\"},\n"
      "{\"name\":\"subscription\",\"status\":\"CRITICAL\",\"found\":\"no subscription starts zrk-notifier, so printer "
      "changes do not reach the service\",\"what_to_do\":\"register it as root with RegisterZrkNotifier() of "
      "/usr/lib/zrk-print-agent/libzrk-ipp-tools.so, which restarts CUPS: python3 -c \\\"import ctypes, sys; "
      "ctypes.CDLL(sys.argv[1]).RegisterZrkNotifier()\\\" /usr/lib/zrk-print-agent/libzrk-ipp-tools.so\"},\n"
      "{\"name\":\"zrk-filter\",\"status\":\"OK\",\"found\":\"{serverbin}/filter/zrk-filter (a link to "
      "{programs}/zrk-filter) belongs to root, mode 0755, in a folder of root, mode 0755\",\"what_to_do\":\"\"},\n"
      "{\"name\":\"zrk-notifier\",\"status\":\"OK\",\"found\":\"{serverbin}/notifier/zrk-notifier (a link to "
      "{programs}/zrk-notifier) belongs to root, mode 0755, in a folder of root, mode 0755\",\"what_to_do\":\"\"},\n"
      "{\"name\":\"queue Office\",\"status\":\"OK\",\"found\":\"zrk://office, its PPD takes the PDF of CUPS PDF "
      "processing through zrk-filter, accepts jobs, enabled, alerts: none\",\"what_to_do\":\"\"},\n"
      "{\"name\":\"service\",\"status\":\"OK\",\"found\":\"127.0.0.1:56564 takes connections, held by process "
      "{test-pid} ({test-program}) of user root, which decides every job\",\"what_to_do\":\"\"},\n"
      "{\"name\":\"spool\",\"status\":\"OK\",\"found\":\"/var/spool/cups/tmp belongs to {spool}, and holds no "
      "backup\",\"what_to_do\":\"\"},\n"
      "{\"name\":\"log level\",\"status\":\"OK\",\"found\":\"LogLevel debug of /etc/cups/cupsd.conf: the WARNING: "
      "lines of zrk-filter and zrk-notifier reach the error log\",\"what_to_do\":\"\"}\n"
      "]}\n");
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(result.errors, "");
}

struct Refused {
  const char* name;
  std::vector<std::string> arguments;
};
void PrintTo(const Refused& row, std::ostream* out) { *out << row.name; }

class RefusedArguments : public CheckTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedArguments, GiveTheUsageAndStatus3) {
  const ProcessResult result = RunCheck(GetParam().arguments);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "usage: zrk-print-agent-check [--json]\n");
}

INSTANTIATE_TEST_SUITE_P(Arguments, RefusedArguments,
                         ::testing::Values(Refused{"Verbose", {"-v"}}, Refused{"JsonTwice", {"--json", "--json"}},
                                           Refused{"Word", {"now"}}),
                         RowName());

// The service sees a connection and not a byte: any request would be a job or an event to it.
TEST_F(CheckRun, SendsTheServiceNothingButAConnection) {
  Server().agent.Stop();
  // A second connection would be taken too: the first one does not end the listening.
  const RawService service({RawService::Reply(""), RawService::Reply("")});
  const ProcessResult result = RunCheck();
  EXPECT_THAT(result.output, HasSubstr("\nOK service: 127.0.0.1:56564 takes connections, held by process "));
  EXPECT_THAT(service.Requests(), ElementsAre(""));
}

// What the check could see before it ran, it sees the same after: it changes nothing.
TEST_F(CheckRun, ChangesNothing) {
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
  const std::vector<std::string> lines = LinesOf(result.output);
  ASSERT_EQ(lines.size(), 9u) << result.output;
  EXPECT_EQ(lines[0], "zrk-print-agent-check CRITICAL: 1 CRITICAL (scheduler), 2 UNKNOWN (subscription, queues), 5 OK");
  EXPECT_EQ(lines[1],
            "CRITICAL scheduler: the local CUPS scheduler runs but does not answer: /run/cups/cups.sock took no "
            "connection; restart CUPS: systemctl restart cups");
  EXPECT_EQ(result.exitStatus, 2);
}

// Run by another user, the check does what it can and says what needs root: here the spool
// folder, inside the scheduler's own (mode 0710, root and group lp), and the holder of the
// service's port.
TEST_F(CheckRun, AnotherUserIsToldWhatNeedsRoot) {
  if (!CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  ASSERT_GT(CreateServerSubscription("zrk-notifier://"), 0);
  const ProcessResult result = RunCheck({}, "nobody");
  EXPECT_EQ(result.exitStatus, 3);
  const std::vector<std::string> lines = LinesOf(result.output);
  ASSERT_EQ(lines.size(), 9u) << result.output;
  EXPECT_EQ(lines[0], "zrk-print-agent-check UNKNOWN: 1 UNKNOWN (spool), 7 OK");
  EXPECT_EQ(lines[6], "OK service: 127.0.0.1:56564 takes connections; telling which process holds it needs root");
  EXPECT_EQ(lines[7],
            "UNKNOWN spool: /var/spool/cups/tmp cannot be examined: Permission denied; run zrk-print-agent-check as "
            "root to check it and the backups in it");
}

}  // namespace
