#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintServer.h"
#include "Process.h"
#include "RawService.h"

namespace ZrkTest {

// Where the scheduler takes connections besides its socket, which a row may take away once the
// server is made (CUPS's clients and the tests' own requests reach it there).
enum class Places { SocketAndPort, SocketAndIpv6, SocketAlone };

// The names of the check's lines on a healthy server, in their order ("scheduler", "subscription",
// ..., "queue Office", ...).
std::vector<std::string> HealthyLineNames();

// The check's tests on a private print server: the server in its healthy state, the check's
// healthy lines, and what the rows arrange their states with.
class CheckTest : public ::testing::Test {
 public:
  PrintServer& Server() { return *server_; }
  // The Limit of the server's policy that keeps job moves to administrators.
  static const char* const administratorsMoveJobs;
  void Set(const std::string& name, const std::string& value) { values_[name] = value; }
  // A process for the test's whole run, ended with it.
  void Keep(const ProcessSpec& spec);
  Child& LastKept() { return *kept_.back(); }

  // Holds the service's port as the program of the user would, in place of the stand-in.
  void ListenAs(const std::string& user, const std::string& program = ZRK_LISTEN_ON_PORT_PATH);
  // Holds the service's port with a full queue of connections, in place of the stand-in: an
  // attempt to connect is neither taken nor refused.
  void HoldPortTakingNoConnection();

  // A user of the uid, for this test's namespace alone: its own /etc/passwd, with the user added,
  // is put over the system's. So is login.defs with the text, when given.
  void AddUser(const std::string& name, uid_t uid);
  void SetLoginDefs(const std::string& text);

 protected:
  // The programs get their owner and modes back before the scheduler stops: one that cannot run
  // its notifier when it stops retries it until it is killed.
  void TearDown() override;

  // The print server in the healthy state: a queue of the shipped PPD and the subscriptions,
  // made after the queue so that the notifier has no change to tell the service.
  void MakeServer(const std::string& logLevel, int subscriptions, Places places = Places::SocketAndPort);

  // The text with each {NAME} replaced by its value.
  std::string Expand(std::string text) const;

  // The summary and the healthy lines, with the row's in place of those of the same names. A
  // row's line of a name the healthy state has not takes the place of the first line that is
  // gone, if any, else its place among the lines of its kind. The summary is the one those lines
  // make (SummaryOf).
  std::vector<std::string> Expected(const std::vector<std::string>& changed = {},
                                    std::vector<std::string> gone = {}) const;

 private:
  std::unique_ptr<PrintServer> server_;
  std::vector<std::unique_ptr<Child>> kept_;
  std::vector<std::string> mountedOver_;
  std::optional<UnacceptingService> unaccepting_;
  std::map<std::string, std::string> values_;
};

// Makes the file's time of change so many seconds ago.
void MakeOld(const std::string& path, std::time_t seconds);

// A job printed, settled in a state, and a backup of it of an age, as a filter leaves one; {job}
// is its id.
struct JobWithBackup {
  std::string queue;
  std::vector<std::string> lpOptions;
  std::string settled;  // the state it must reach: "completed", "pending-held", ...
  std::time_t age;      // of the backup, in seconds
};
void LeaveBackupOfJob(CheckTest& test, const JobWithBackup& job);

// A job the scheduler has finished with, and a backup of it that nothing removes, 3 h old.
void LeaveBackupOfEndedJob(CheckTest& test);

// The lines of the check's output, without their line ends.
std::vector<std::string> LinesOf(const std::string& output);

// The text report as a monitoring engine reads it (Nagios, Icinga): what follows the first "|" of
// the whole output, to the end of its line, is performance data; the lines are the rest. Fails
// the test for a second "|" anywhere: an engine would take what follows it for performance data
// too, and cut it out of the lines.
struct EngineView {
  std::vector<std::string> lines;
  std::string performanceData;
};
EngineView AsAnEngineReadsIt(const std::string& output);

// The report's lines as an engine shows them, the performance data left out.
std::vector<std::string> ReportLines(const std::string& output);

// The figures of the performance data, by label: their values as printed, the unit with them
// ("3", "0.412s", "U").
std::map<std::string, std::string> FiguresOf(const std::string& performanceData);

// Fails the test unless the report's figures are those of its lines (how many of each status)
// and of the measured ones given, each a pattern of its value ("waiting_jobs" and the others: 0
// unless given), and its time is within the check's seconds.
void ExpectFigures(const std::string& output, const std::map<std::string, std::string>& measured = {},
                   double seconds = 45);

// The first line the check prints above these lines of its checks: the weightiest status, then
// how many lines have each status, the weightiest first, with the names of those not OK (a "|"
// in a name shown as "¦"); or, when all are OK, how many checks there are.
std::string SummaryOf(const std::vector<std::string>& checkLines);

// The line of the check of that name among the check's lines; "" if there is none.
std::string LineNamed(const std::vector<std::string>& lines, const std::string& name);

// The check run as the tests run it, in the C locale: as root, or as the user given; prefix, if
// given, runs it through that program first (zrk-block-alarms).
ProcessResult RunCheck(const std::vector<std::string>& arguments = {}, const std::string& user = "",
                       const std::string& prefix = "");
ProcessSpec CheckSpec(const std::vector<std::string>& arguments = {}, const std::string& user = "",
                      const std::string& prefix = "");

// Fails the test for each line of the text report that zrk-print-agent-check(8) does not list,
// for performance data it does not list, and for an apostrophe anywhere.
void ExpectEveryLineListedInTheManualPage(const std::string& output);

// A scheduler's whole answer, HTTP head and IPP message, to any request: "not found".
std::string SchedulerAnswerBytes();

// A stand-in for the scheduler on its socket that answers the check's first request and drips
// its answers to every later one, a byte every half second, so each single wait stays short:
// only the check's own deadline ends them.
RawService AnswersFirstThenDrips();

// Seconds since then.
double SecondsSince(std::chrono::steady_clock::time_point then);

}  // namespace ZrkTest
