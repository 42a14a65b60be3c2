// What zrk-print-agent-check tells an administrator to do, done: each row puts the print server
// into a state, runs the check, pastes the command its line ends with (after the last "as root:")
// into a shell as it stands, and runs the check again, which must then find what the row says,
// most often the healthy server. So a remedy that names a queue called "Q|2", a path or a mode
// wrongly, or that needs what is not there, fails here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "CheckFixture.h"
#include "CupsScheduler.h"
#include "Files.h"
#include "PrintServer.h"
#include "Process.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SpoolFolder.h"
#include "TextMatchers.h"

namespace {

using namespace ZrkTest;

struct Flawed : Row {
  std::function<void(CheckTest&)> arrange;
  std::string lineName;            // the line whose remedy is pasted
  std::vector<std::string> after;  // the lines that then differ from the healthy ones
  bool needsRoot = false;
};

class PastedRemedies : public CheckTest, public ::testing::WithParamInterface<Flawed> {};

// The command a line ends with, after its last "as root: ".
std::string CommandOf(const std::string& line) {
  std::smatch command;
  return std::regex_match(line, command, std::regex(".*as root: (.*)")) ? command[1].str() : "";
}

void Client(const std::vector<std::string>& arguments) {
  const ProcessResult result = CupsScheduler::Client(arguments);
  const RunTrace trace(result);
  ASSERT_EQ(result.exitStatus, 0) << arguments[0] << ": " << result.errors;
}

TEST_P(PastedRemedies, DoWhatTheySay) {
  if (GetParam().needsRoot && !CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  MakeServer("debug", 1);
  if (HasFailure()) return;
  GetParam().arrange(*this);
  if (HasFailure()) return;
  const ProcessResult flawed = RunCheck();
  const std::string command = CommandOf(LineNamed(ReportLines(flawed.output), Expand(GetParam().lineName)));
  ASSERT_NE(command, "") << flawed.output;

  const ProcessResult pasted = CupsScheduler::Client({"sh", "-c", command});
  const RunTrace pastedTrace(pasted);
  EXPECT_EQ(pasted.exitStatus, 0) << command;

  const ProcessResult result = RunCheck();
  const RunTrace trace(result);
  EXPECT_THAT(ReportLines(result.output), LinesAre(Expected(GetParam().after)));
}

void NameAQueueWithABar() { Client({"lpadmin", "-p", "Q|2", "-E", "-v", "zrk://q", "-P", PrintServer::ShippedPpd()}); }
void DisableTheQueueWithABar(CheckTest&) {
  NameAQueueWithABar();
  Client({"cupsdisable", "Q|2"});
}
void RejectTheQueueWithABar(CheckTest&) {
  NameAQueueWithABar();
  Client({"cupsreject", "Q|2"});
}
// A queue of the strict model that does not send its jobs to the agent: the remedy names the
// agent's URI after the queue, which lpadmin takes only with the "|" percent-encoded.
void PutAStrictQueueWithABarElsewhere(CheckTest& test) {
  test.Server().AddKeepingBackend("socket");
  Client({"lpadmin", "-p", "Q|2", "-E", "-v", "socket://192.0.2.7:9100", "-P", PrintServer::StrictPpd()});
}
void SetLogLevelError(CheckTest&) { Client({"cupsctl", "LogLevel=error"}); }

const std::string barQueueHealthy =
    "OK queue \"Q\\x7c2\": zrk://q, its PPD takes the PDF of CUPS PDF processing "
    "through zrk-filter, open accounting, accepts jobs, enabled, alerts: none";

const std::string strictOfficeHealthy =
    "OK queue Office: zrk://office, its PPD takes the PDF of CUPS PDF processing through zrk-filter, raw jobs too, "
    "strict accounting, accepts jobs, enabled, alerts: none";

INSTANTIATE_TEST_SUITE_P(
    States, PastedRemedies,
    ::testing::Values(
        Flawed{"DisabledQueueNamedWithABar", DisableTheQueueWithABar, "queue \"Q\\x7c2\"", {barQueueHealthy}},
        Flawed{"QueueNamedWithABarThatRejectsJobs", RejectTheQueueWithABar, "queue \"Q\\x7c2\"", {barQueueHealthy}},
        Flawed{
            "StrictQueueNamedWithABarElsewhere",
            PutAStrictQueueWithABarElsewhere,
            "queue \"Q\\x7c2\"",
            {"OK queue \"Q\\x7c2\": zrk://q%7C2, its PPD takes the PDF of CUPS PDF processing through zrk-filter, raw "
             "jobs too, strict accounting, accepts jobs, enabled, alerts: none"}},
        Flawed{"LogLevelThatLosesTheWarnings",
               SetLogLevelError,
               "log level",
               {"OK log level: LogLevel warn of /etc/cups/cupsd.conf: the WARNING: lines of zrk-filter and "
                "zrk-notifier reach the error log"}},
        Flawed{"BackupOfAnEndedJob", LeaveBackupOfEndedJob, "backup tmp-zrk-job-{job}", {}},
        Flawed{"FilterNotExecutable",
               [](CheckTest&) { chmod((ScratchFolder() + "/programs/zrk-filter").c_str(), 0644); },
               "zrk-filter",
               {}},
        Flawed{"NotifierWritableByOthers",
               [](CheckTest&) { chmod((ScratchFolder() + "/programs/zrk-notifier").c_str(), 0757); },
               "zrk-notifier",
               {}},
        Flawed{"SpoolFolderWritableByAllWithoutTheStickyBit",
               [](CheckTest&) { ASSERT_EQ(chmod(spoolTmpFolder, 0777), 0); },
               "spool",
               {},
               true},
        Flawed{"StrictQueueWhoseFiltersCannotReadCupsdConf",
               [](CheckTest&) {
                 Client({"lpadmin", "-p", "Office", "-P", PrintServer::StrictPpd()});
                 ASSERT_EQ(chmod("/etc/cups/cupsd.conf", 0600), 0);
               },
               "queue Office",
               {strictOfficeHealthy},
               true},
        Flawed{"StrictQueueWhoseFiltersOfAnotherGroupCannotReadCupsdConf",
               [](CheckTest&) {
                 Client({"lpadmin", "-p", "Office", "-P", PrintServer::StrictPpd()});
                 WriteFile("/etc/cups/cups-files.conf", ReadFile("/etc/cups/cups-files.conf") + "Group daemon\n");
                 ASSERT_EQ(chmod("/etc/cups/cupsd.conf", 0640), 0);
               },
               "queue Office",
               {strictOfficeHealthy},
               true}),
    RowName());

}  // namespace
