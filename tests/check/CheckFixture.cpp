/*
 * Sets up a print server for tests of zrk-print-agent-check, runs the program and says what its
 * report should be. MakeServer comes first: it starts the server and fills values_, from which
 * Expand replaces the {NAME} placeholders of the healthy lines. A test then disturbs something,
 * and Expected turns the healthy lines plus its changes into the full report, with the first line
 * computed by SummaryOf. RunCheck gives the real output, which AsAnEngineReadsIt splits into
 * report lines and performance data for comparison. TearDown takes off the mounts and restores the
 * programs' owner and mode.
 */
#include "CheckFixture.h"

#include <cups/ipp.h>
#include <gmock/gmock.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "CupsScheduler.h"
#include "Files.h"
#include "IppAnswer.h"
#include "ManualPageLines.h"
#include "SamplePdf.h"
#include "SchedulerSubscriptions.h"
#include "SpoolFolder.h"

namespace ZrkTest {
namespace {

// The healthy lines; {NAME} stands for what only the running test knows (see Expand).
const std::vector<std::string> healthyLines = {
    "OK scheduler: the local CUPS scheduler answers at /run/cups/cups.sock",
    std::string("OK subscription: subscription 1 requested by root starts zrk-notifier (zrk-notifier://) ") +
        "for all events and never expires",
    std::string("OK zrk-filter: {serverbin}/filter/zrk-filter (a link to {programs}/zrk-filter) belongs to root, ") +
        "mode 0755, in a folder of root, mode 0755",
    std::string("OK zrk-notifier: {serverbin}/notifier/zrk-notifier (a link to {programs}/zrk-notifier) belongs to ") +
        "root, mode 0755, in a folder of root, mode 0755",
    std::string("OK queue Office: zrk://office, its PPD takes the PDF of CUPS PDF processing through zrk-filter, ") +
        "open accounting, accepts jobs, enabled, alerts: none",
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

}  // namespace

std::vector<std::string> HealthyLineNames() {
  std::vector<std::string> names;
  // The names need no Expand, as the placeholders of the healthy lines all stand after the first
  // ": ".
  for (const std::string& line : healthyLines) names.push_back(NameOf(line));
  return names;
}

namespace {

std::string LinkTarget(const std::string& path) {
  char target[4096];
  // readlink writes no closing zero byte, so the length it returns bounds the text; a failure
  // gives an empty string.
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

// The scheduler makes its spool folder root's and group lp's, mode 1770, when it starts as root.
// Run by another user, the namespace has no group lp, and the folder stays as the namespace made it.
std::string SpoolOwner() { return CupsScheduler::RunsAsRoot() ? "root:lp" : "root:root"; }

std::string SpoolOwnerAndMode() {
  if (CupsScheduler::RunsAsRoot()) return "root:lp, mode 1770";
  struct stat status = {};
  stat(spoolTmpFolder, &status);
  char mode[8];
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky:
  // 040755 becomes "0755". At most four octal digits remain, which fit the buffer.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  return "root:root, mode " + std::string(mode);
}

// The order of the names of a kind as the check's lines come: queues as the scheduler sorts them,
// by their names without the quotes a line may give them.
std::string SortKey(std::string name) {
  // A queue given as "Office" in quotes thus sorts where plain Office would, not before all the
  // letters.
  name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
  return name;
}

// Where a line of a new name goes: in order among the lines of its kind ("queue ", "backup "),
// as the check orders them; a first backup after the spool folder's line, the line of the other
// backups after the last one.
std::size_t PlaceOf(const std::vector<std::string>& lines, const std::string& name) {
  // These names stand for the backups as a group, so their line goes right before "log level" and
  // is not sorted among the single backups.
  if (name == "other backups" || name == "backups") {
    for (std::size_t at = 1; at < lines.size(); ++at) {
      if (NameOf(lines[at]) == "log level") return at;
    }
  }
  const std::string kind = name.substr(0, name.find(' ') + 1);
  std::optional<std::size_t> place;
  // Index 0 is the summary, hence the start at 1. With Office and Zebra present, "queue Paper"
  // goes after Office, the last smaller name, while "queue Lab" goes at Office's index, the first
  // greater one.
  for (std::size_t at = 1; at < lines.size(); ++at) {
    const std::string other = NameOf(lines[at]);
    if (other.rfind(kind, 0) == 0 && SortKey(other) < SortKey(name)) place = at + 1;
    if (other.rfind(kind, 0) == 0 && SortKey(other) > SortKey(name) && !place) place = at;
    // This sets a starting place right behind the spool line, which later backups of smaller name
    // push further down. Without any backup the new line stays there.
    if (kind == "backup " && other == "spool" && !place) place = at + 1;
  }
  // A name with no line of its kind goes to the end.
  return place.value_or(lines.size());
}

}  // namespace

// The fixture owns the child from here on, so it outlives the function that started it.
void CheckTest::Keep(const ProcessSpec& spec) { kept_.push_back(std::make_unique<Child>(spec)); }

void CheckTest::ListenAs(const std::string& user, const std::string& program) {
  // The agent holds port 56564, so it must stop before another program can listen there.
  Server().agent.Stop();
  ProcessSpec spec;
  spec.program = ZRK_RUN_AS_PATH;
  spec.arguments = {"zrk-run-as", user, program, "56564"};
  Keep(spec);
  // Waiting for this word makes sure the port is taken before the check runs. A failed ASSERT
  // leaves the function, and {listener-pid} then stays unset.
  ASSERT_TRUE(LastKept().WaitForErrors("listening\n", std::chrono::seconds(10)))
      << LastKept().Wait(std::chrono::seconds(1)).errors;
  Set("listener-pid", std::to_string(LastKept().Pid()));
}

void CheckTest::HoldPortTakingNoConnection() {
  // As in ListenAs, the agent must give up the port before something else can hold it.
  Server().agent.Stop();
  unaccepting_.emplace();
}

namespace {

// The file with the text put over the system's, in this namespace.
void MountOver(const std::string& path, const std::string& text, std::vector<std::string>& mounted) {
  // The count of mounts so far keeps the copies apart: two calls for /etc/passwd write "0-passwd"
  // and "1-passwd", so the second does not overwrite the file that the first mount still shows.
  const std::string copy =
      ScratchFolder() + "/" + std::to_string(mounted.size()) + "-" + path.substr(path.rfind('/') + 1);
  WriteFile(copy, text, 0644);
  ASSERT_EQ(mount(copy.c_str(), path.c_str(), nullptr, MS_BIND, nullptr), 0) << path;
  // Recorded after the mount has succeeded, as a failed ASSERT returns earlier; TearDown thus
  // undoes only mounts that were made.
  mounted.push_back(path);
}

}  // namespace

// The text starts from the /etc/passwd now visible, so users added by earlier calls remain. The
// name guest with uid 1500 adds "guest:x:1500:1500::/nonexistent:/bin/sh", with the uid serving as
// group id too.
void CheckTest::AddUser(const std::string& name, uid_t uid) {
  const std::string id = std::to_string(uid);
  MountOver("/etc/passwd", ReadFile("/etc/passwd") + name + ":x:" + id + ":" + id + "::/nonexistent:/bin/sh\n",
            mountedOver_);
}

// Unlike AddUser, this replaces the whole content instead of adding to it.
void CheckTest::SetLoginDefs(const std::string& text) { MountOver("/etc/login.defs", text, mountedOver_); }

void CheckTest::TearDown() {
  // Last mounted, first taken off, since a later mount may lie over an earlier one of the same
  // path. MNT_DETACH lets go even of a file still in use.
  for (auto path = mountedOver_.rbegin(); path != mountedOver_.rend(); ++path) umount2(path->c_str(), MNT_DETACH);
  // Without MakeServer there is no server, and the steps below have nothing to restore.
  if (!server_) return;
  // A row may have put the test's ServerBin over this build's, where the scheduler finds cups-exec.
  umount2(ZRK_CUPS_SERVERBIN_PATH, MNT_DETACH);
  // A test may have changed the owner or mode of these programs, and the next one expects root and
  // 0755 as in the healthy lines. ADD_FAILURE reports without leaving the loop, so the second
  // program is still handled.
  for (const std::string program : {"zrk-filter", "zrk-notifier"}) {
    const std::string path = ScratchFolder() + "/programs/" + program;
    chmod(path.c_str(), 0755);
    if (lchown(path.c_str(), 0, 0) != 0) ADD_FAILURE() << "cannot give " << path << " back to root";
  }
}

// A section for a policy in cupsd.conf; @SYSTEM stands for the members of the groups that
// SystemGroup names.
const char* const CheckTest::administratorsMoveJobs =
    "  <Limit CUPS-Move-Job>\n    AuthType Default\n    Require user @SYSTEM\n    Order deny,allow\n  </Limit>\n";

void CheckTest::MakeServer(const std::string& logLevel, int subscriptions, Places places) {
  CupsScheduler::Settings settings{logLevel, true, 0, {}};
  // Only administrators may move jobs, as zrk-print-agent(7) has it for a server with strict queues.
  settings.policyLimits = administratorsMoveJobs;
  settings.listensOnItsPort = places == Places::SocketAndPort;
  if (places == Places::SocketAndIpv6) settings.alsoListensAt = {"[::1]:631"};
  server_ = std::make_unique<PrintServer>(settings);
  server_->AddQueue("Office", "zrk://office");
  // The healthy lines speak of subscription 1, the first one made here. An id of 0 or less means
  // that none was made, and the ASSERT then returns before values_ is filled.
  for (int made = 0; made < subscriptions; ++made) ASSERT_GT(CreateServerSubscription("zrk-notifier://"), 0);
  values_["serverbin"] = server_->scheduler.ServerBin();
  values_["programs"] = ScratchFolder() + "/programs";
  values_["scratch"] = ScratchFolder();
  values_["test-pid"] = std::to_string(getpid());
  values_["test-program"] = LinkTarget("/proc/self/exe");
  // Read after the server has started, because a scheduler run as root changes the folder's owner
  // and mode when it starts.
  values_["spool"] = SpoolOwnerAndMode();
  values_["spool-owner"] = SpoolOwner();
}

std::string CheckTest::Expand(std::string text) const {
  for (const auto& [name, value] : values_) {
    const std::string placeholder = "{" + name + "}";
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
      text.replace(at, placeholder.size(), value);
      // The search goes on behind the inserted value, so a value that contains its own placeholder
      // cannot loop forever. Placeholders without an entry in values_ stay as they are.
      at += value.size();
    }
  }
  return text;
}

std::vector<std::string> CheckTest::Expected(const std::vector<std::string>& changed,
                                             std::vector<std::string> gone) const {
  // The empty first element keeps the place of the summary, which can be written only when the
  // other lines are settled. The searches below therefore start at begin() + 1.
  std::vector<std::string> lines{""};
  for (const std::string& line : healthyLines) lines.push_back(Expand(line));
  for (const std::string& line : changed) {
    const std::string expanded = Expand(line);
    const auto named = [&](const std::string& name) {
      return [&, name](const std::string& other) { return NameOf(other) == name; };
    };
    auto same = std::find_if(lines.begin() + 1, lines.end(), named(NameOf(expanded)));
    // A changed line of a new name takes the place of the first name in gone. With "queue Lab"
    // changed and "queue Office" gone, Lab's line replaces Office's, and Office leaves gone so
    // that it is not looked for again.
    if (same == lines.end() && !gone.empty()) {
      same = std::find_if(lines.begin() + 1, lines.end(), named(gone.front()));
      gone.erase(gone.begin());
    }
    if (same != lines.end()) {
      *same = expanded;
    } else {
      // Neither its own name nor one to replace was found, so PlaceOf picks the position.
      lines.insert(lines.begin() + static_cast<long>(PlaceOf(lines, NameOf(expanded))), expanded);
    }
  }
  // What is left in gone had no line to take its place and is removed outright.
  for (const std::string& name : gone) {
    const auto ofName = [&](const std::string& line) { return NameOf(line) == name; };
    lines.erase(std::remove_if(lines.begin() + 1, lines.end(), ofName), lines.end());
  }
  lines.front() = SummaryOf({lines.begin() + 1, lines.end()});
  return lines;
}

// One CRITICAL line for service and seven OK lines give "zrk-print-agent-check CRITICAL: 1
// CRITICAL (service), 7 OK"; eight OK lines give "zrk-print-agent-check OK: all 8 checks OK".
std::string SummaryOf(const std::vector<std::string>& checkLines) {
  const std::vector<std::string> weightiestFirst = {"CRITICAL", "UNKNOWN", "WARNING", "OK"};
  std::map<std::string, std::vector<std::string>> namesOf;
  for (const std::string& line : checkLines) {
    std::string name = NameOf(line);
    // A "|" in the first line would begin the performance data, as AsAnEngineReadsIt shows, so a
    // broken bar stands for it in names.
    for (auto bar = name.find('|'); bar != std::string::npos; bar = name.find('|')) name.replace(bar, 1, "\u00a6");
    namesOf[line.substr(0, line.find(' '))].push_back(name);
  }
  const std::string start = "zrk-print-agent-check ";
  // This must come before the loop below, whose namesOf[status] adds empty entries and would
  // change the size.
  if (namesOf.size() == 1 && namesOf.count("OK")) {
    return start + "OK: all " + std::to_string(checkLines.size()) + " checks OK";
  }
  std::string counts;
  for (const std::string& status : weightiestFirst) {
    const std::vector<std::string>& names = namesOf[status];
    if (names.empty()) continue;
    // The first status that has names is the weightiest one present, and it becomes the status of
    // the whole report.
    if (counts.empty())
      counts = status + ": ";
    else
      counts += ", ";
    counts += std::to_string(names.size()) + " " + status;
    // OK checks are only counted; the names are given for the statuses that need attention.
    if (status == "OK") continue;
    for (std::size_t at = 0; at < names.size(); ++at) counts += (at == 0 ? " (" : ", ") + names[at];
    counts += ")";
  }
  return start + counts;
}

std::string LineNamed(const std::vector<std::string>& lines, const std::string& name) {
  const auto named = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    // Lines without a space have no status in front of a name and are skipped. The first match
    // wins, and no match gives an empty string.
    return line.find(' ') != std::string::npos && NameOf(line) == name;
  });
  return named == lines.end() ? "" : *named;
}

std::vector<std::string> LinesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (auto end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  // Text after the last line break is a line of its own, but a closing break adds none: "a\nb" and
  // "a\nb\n" both give two lines. Empty lines in between are kept.
  if (start < output.size()) lines.push_back(output.substr(start));
  return lines;
}

// Builds the command from the inside out: the check, run by zrk-run-as when a user is given, run
// by prefix when one is given. With both, the arguments are prefix, the path of zrk-run-as, the
// user, the path of the check, then the check's own arguments.
ProcessSpec CheckSpec(const std::vector<std::string>& arguments, const std::string& user, const std::string& prefix) {
  ProcessSpec spec;
  spec.arguments = {"zrk-print-agent-check"};
  spec.program = ZRK_CHECK_PATH;
  if (!user.empty()) spec.arguments = {"zrk-run-as", user, ZRK_CHECK_PATH};
  if (!user.empty()) spec.program = ZRK_RUN_AS_PATH;
  if (!prefix.empty()) {
    spec.arguments.insert(spec.arguments.begin(), prefix);
    // The former first argument was just a display name; prefix has to start the program and needs
    // its path.
    spec.arguments[1] = spec.program;
    spec.program = prefix;
  }
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  // A fixed environment keeps the test's own locale and PATH from changing the output.
  spec.environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C"};
  return spec;
}

ProcessResult RunCheck(const std::vector<std::string>& arguments, const std::string& user, const std::string& prefix) {
  return Run(CheckSpec(arguments, user, prefix), std::chrono::seconds(90));
}

// "zrk-print-agent-check OK: all 8 checks OK | time=0.120s\nOK spool: ..." gives two lines, the
// first ending at "checks OK", and the performance data "time=0.120s". Output without "|" gives
// its lines and empty performance data.
EngineView AsAnEngineReadsIt(const std::string& output) {
  EngineView view;
  const auto bar = output.find('|');
  if (bar == std::string::npos) {
    view.lines = LinesOf(output);
    return view;
  }
  const auto lineEnd = output.find('\n', bar);
  std::string text = output.substr(0, bar);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  view.performanceData = output.substr(bar + 1, lineEnd == std::string::npos ? std::string::npos : lineEnd - bar - 1);
  while (!view.performanceData.empty() && view.performanceData.front() == ' ') view.performanceData.erase(0, 1);
  // The rest starts with its line break, so the shortened first line and the second stay separate.
  view.lines = LinesOf(text + (lineEnd == std::string::npos ? "" : output.substr(lineEnd)));
  EXPECT_EQ(output.find('|', bar + 1), std::string::npos)
      << "a second \"|\" would begin more performance data, and cut the lines after it:\n"
      << output;
  EXPECT_EQ(text.find('\n'), std::string::npos) << "the performance data are not on the first line:\n" << output;
  return view;
}

std::vector<std::string> ReportLines(const std::string& output) { return AsAnEngineReadsIt(output).lines; }

std::map<std::string, std::string> FiguresOf(const std::string& performanceData) {
  std::map<std::string, std::string> figures;
  std::istringstream words(performanceData);
  for (std::string figure; words >> figure;) {
    const auto equals = figure.find('=');
    if (equals == std::string::npos) continue;
    // "waiting_jobs=2;5;10" gives waiting_jobs the value "2": limits after the first ";" are
    // dropped, while a unit such as the s of "0s" stays. Without ";" the value runs to the end of
    // the word.
    figures[figure.substr(0, equals)] = figure.substr(equals + 1, figure.find(';') - equals - 1);
  }
  return figures;
}

void ExpectFigures(const std::string& output, const std::map<std::string, std::string>& measured, double seconds) {
  const EngineView view = AsAnEngineReadsIt(output);
  std::map<std::string, std::string> expected = {
      {"waiting_jobs", "0"}, {"stopped_jobs", "0"}, {"backups", "0"}, {"longest_wait", "0s"}};
  // Measured values replace the defaults or add labels. They are matched as regular expressions,
  // so a test can give a pattern where the exact figure varies.
  for (const auto& [label, value] : measured) expected[label] = value;
  std::map<std::string, int> statuses;
  // The first line is the summary and is left out; the others are counted by their first word.
  for (std::size_t at = 1; at < view.lines.size(); ++at) ++statuses[view.lines[at].substr(0, view.lines[at].find(' '))];
  for (const char* status : {"OK", "WARNING", "CRITICAL", "UNKNOWN"}) {
    std::string label = std::string("checks_") + status;
    std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::tolower(c); });
    // A status no line has is counted as 0, so its figure must still be present in the output.
    expected[label] = std::to_string(statuses[status]);
  }
  expected["time"] = "[0-9]+\\.[0-9]{3}s";
  const std::map<std::string, std::string> figures = FiguresOf(view.performanceData);
  for (const auto& [label, value] : expected) {
    const auto figure = figures.find(label);
    // ASSERT rather than EXPECT, because the next line reads through the iterator.
    ASSERT_NE(figure, figures.end()) << label << " is missing: " << view.performanceData;
    EXPECT_THAT(figure->second, ::testing::MatchesRegex(value)) << label << " in " << view.performanceData;
  }
  // Equal sizes, with each expected label found above, mean that there is no figure beyond those
  // expected.
  EXPECT_EQ(figures.size(), expected.size()) << view.performanceData;
  // atof stops at the s of the unit. The loop has already made sure that time exists, so at() does
  // not throw.
  EXPECT_LT(std::atof(figures.at("time").c_str()), seconds) << view.performanceData;
}

void ExpectEveryLineListedInTheManualPage(const std::string& output) {
  EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("'"))) << "no line holds an apostrophe";
  const ManualPageLines listed(ZRK_SOURCE_DIR "/man/zrk-print-agent-check.8");
  // The performance data are split off first, so that the summary and the figures are each
  // compared with the manual page on their own.
  const EngineView view = AsAnEngineReadsIt(output);
  for (const std::string& line : view.lines) {
    EXPECT_TRUE(listed.Lists(line)) << "zrk-print-agent-check(8) lists no line like\n" << line;
  }
  if (!view.performanceData.empty()) {
    EXPECT_TRUE(listed.ListsPerformanceData(view.performanceData))
        << "zrk-print-agent-check(8) lists no performance data like\n"
        << view.performanceData;
  }
}

void MakeOld(const std::string& path, std::time_t seconds) {
  // Access and modification time are both set to this many seconds before now.
  const timeval then{std::time(nullptr) - seconds, 0};
  const timeval times[2] = {then, then};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

void LeaveBackupOfJob(CheckTest& test, const JobWithBackup& job) {
  const std::string pdf = ScratchFolder() + "/report.pdf";
  WriteFile(pdf, SamplePdf("left behind"));
  const int id = test.Server().Print(job.queue, pdf, job.lpOptions);
  // The job has to reach its final state before the backup is written, so that the file belongs to
  // a job that has settled.
  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(id), job.settled);
  WriteFile(BackupPath(std::to_string(id)), "%PDF-1.4\n", 0660);
  // Comes after WriteFile, since writing sets the modification time to now.
  MakeOld(BackupPath(std::to_string(id)), job.age);
  // Lets expected lines name the job as {job}, as its id is known only once it has been printed.
  test.Set("job", std::to_string(id));
}

// The age is 3 * 3600 + 60 = 10860 seconds, one minute more than three hours.
void LeaveBackupOfEndedJob(CheckTest& test) { LeaveBackupOfJob(test, {"Office", {}, "completed", 3 * 3600 + 60}); }

// Not found is a status that Send in SchedulerRequests takes as an answer with nothing in it, not
// as a refusal.
std::string SchedulerAnswerBytes() { return IppAnswerBytes(IPP_STATUS_ERROR_NOT_FOUND); }

RawService AnswersFirstThenDrips() {
  using namespace std::chrono_literals;
  // The check's scheduler check first tries the socket with a connection that sends nothing.
  std::vector<RawService::Action> script{RawService::CloseAtOnce(), RawService::Reply(SchedulerAnswerBytes())};
  // The texts given here hold no empty line, which would end the HTTP header: these replies begin
  // but bring no complete answer.
  for (int later = 0; later < 4; ++later) {
    script.push_back(RawService::Dripping("HTTP/1.1 200 OK\r\n", "X-Note: a\r\n", 500ms));
  }
  // The service takes the scheduler's own socket path, and the order of the script has to follow
  // the order of the check's connections.
  return RawService(script, UnixSocket{CupsScheduler::SocketPath()});
}

double SecondsSince(std::chrono::steady_clock::time_point then) {
  // The steady clock does not jump when the system time is set, so measured spans stay right.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

}  // namespace ZrkTest
