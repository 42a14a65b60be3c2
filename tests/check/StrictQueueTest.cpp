// The parts of a strict queue's line that the server's set-up and jobs decide, from what was read
// of them: the jobs that wait or stopped after waiting, and a MaxJobTime that leaves a job less
// than the service's time to decide it.
#include <gmock/gmock.h>

#include "RowName.h"

#include "check/StrictQueue.h"

namespace {

using namespace AgentUnix;
using ::testing::HasSubstr;
using ::testing::Not;

// A policy that lets only administrators move jobs.
const std::string administratorsMove =
    "<Policy default>\n  <Limit CUPS-Move-Job>\n    AuthType Default\n    Require user @SYSTEM\n  </Limit>\n"
    "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";

// The line's finding, made of the parts alone; what they told of the jobs, for the figures. A
// server without a cupsd.conf of its own has one whose policy lets only administrators move jobs.
Check::Finding LineOf(StrictQueue::Server server, StrictQueue::Tally* tally = nullptr, std::time_t now = 0) {
  if (server.cupsdConf.empty()) server.cupsdConf = administratorsMove;
  QueueLine::Line line;
  const StrictQueue::Tally told = StrictQueue::Tell(server, "Office", "default", line, now);
  if (tally != nullptr) *tally = told;
  return line.Finding("queue Office");
}

std::string Waits(const std::string& since) {
  return "Job 7 on Office waits since " + since + " for the print agent service, asked again every 5 s; ...";
}

struct LimitRow {
  const char* name;
  std::time_t seconds;
  bool tooShort;
};

void PrintTo(const LimitRow& row, std::ostream* out) { *out << row.name << " (" << row.seconds << " s)"; }

class MaxJobTimeTest : public ::testing::TestWithParam<LimitRow> {};

// A job may wait until a minute before MaxJobTime, and the service may take 1230 s to decide it
// once it is reported: MaxJobTime must leave that, or be 0.
TEST_P(MaxJobTimeTest, IsTooShortWhenItLeavesLessThanTheServicesTimeToDecide) {
  StrictQueue::Server server;
  server.limit = {GetParam().seconds, "MaxJobTime of cupsd.conf", {}};

  const Check::Finding finding = LineOf(server);

  if (GetParam().tooShort) {
    EXPECT_EQ(finding.status, Check::Status::Warning);
    EXPECT_THAT(finding.found, HasSubstr("leaves a job less than the 1230 s"));
  } else {
    EXPECT_EQ(finding.status, Check::Status::Ok) << finding.found;
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, MaxJobTimeTest,
                         ::testing::Values(LimitRow{"NoLimit", 0, false}, LimitRow{"OneSecond", 1, true},
                                           LimitRow{"TheReportsDeadline", 1230, true},
                                           LimitRow{"TheDeadlineAndLessThanTheMargin", 1289, true},
                                           LimitRow{"TheDeadlineAndTheMargin", 1290, false},
                                           LimitRow{"CupsDefault", 10800, false}),
                         ZrkTest::RowName());

TEST(StrictQueueJobs, OnlyTheQueuesOwnJobsCountByTheFiltersLines) {
  StrictQueue::Server server;
  server.limit = {10800, "MaxJobTime 10800 of cupsd.conf", {}};
  const std::string waits =
      "Job 7 on Office waits since 2026-12-21 15:02:11 +0000 for the print agent service, asked again every 5 s; ...";
  const std::string stopped = "Job 9 on Office stops unprinted after waiting 10740 s for the print agent service, ...";
  server.jobs = {{7, IPP_JSTATE_PROCESSING, "ipp://localhost/printers/Office", waits},
                 {8, IPP_JSTATE_PENDING, "ipp://localhost/printers/Office", ""},
                 // Held by an administrator while it waited: its filter is gone, its status stays.
                 {13, IPP_JSTATE_HELD, "ipp://localhost/printers/Office", Waits("2026-12-21 14:00:00 +0000")},
                 {9, IPP_JSTATE_STOPPED, "ipp://localhost/printers/Office", stopped},
                 {10, IPP_JSTATE_STOPPED, "ipp://localhost/printers/Office", "Job 10 on Office stops unprinted: ..."},
                 {11, IPP_JSTATE_STOPPED, "ipp://localhost/printers/OfficeToo", stopped},
                 {12, IPP_JSTATE_PENDING, "ipp://localhost/printers/Other", ""}};

  StrictQueue::Tally tally;
  const Check::Finding finding = LineOf(server, &tally);

  EXPECT_EQ(finding.status, Check::Status::Critical);
  EXPECT_EQ(tally.waiting, 1);
  EXPECT_EQ(tally.stopped, 1);
  EXPECT_EQ(finding.found,
            "job 7 waits for the print agent service since \"2026-12-21 15:02:11 +0000\", 1 job waits behind it, "
            "job 9 stopped unprinted after waiting for the print agent service as long as MaxJobTime allows");
  EXPECT_THAT(finding.remedy, HasSubstr("restart it as root: lp -i 9 -H restart"));
  EXPECT_THAT(finding.remedy, Not(HasSubstr("10"))) << "a job stopped as no PDF waits for no service";
}

// A job that will never print and stayed stopped holds up the clients that forward to the queue:
// the line names it with the command that clears it.
TEST(StrictQueueJobs, ThoseThatWillNeverPrintAndStayedStoppedAreNamedWithTheCommandThatClearsThem) {
  StrictQueue::Server server;
  server.limit = {10800, "MaxJobTime 10800 of cupsd.conf", {}};
  const std::string notPdf =
      "Job 3 on Office stops unprinted: its queue accounts strictly and its data is not a PDF, which ...";
  const std::string notTheAgents = "Job 4 on Office stops unprinted: its queue accounts strictly, but its device ...";
  server.jobs = {{3, IPP_JSTATE_STOPPED, "ipp://localhost/printers/Office", notPdf},
                 {4, IPP_JSTATE_STOPPED, "ipp://localhost/printers/Office", notTheAgents},
                 {5, IPP_JSTATE_STOPPED, "ipp://localhost/printers/Other", notPdf},
                 {6, IPP_JSTATE_PROCESSING, "ipp://localhost/printers/Office", notPdf}};

  const Check::Finding finding = LineOf(server);

  EXPECT_EQ(finding.status, Check::Status::Warning);
  EXPECT_EQ(finding.found,
            "jobs 3, 4 stopped unprinted, never to print, and hold up the CUPS clients that forward jobs to the queue");
  EXPECT_EQ(finding.remedy, "clear them as root: cancel 3 4");
}

// Under a policy that lets a job's owner move it, a job that waits may be moved to a queue where it
// prints unaccounted.
struct MoversRow : ZrkTest::Row {
  std::string cupsdConf;
  std::string unread;
  Check::Status status;
  std::string found;
};

class MoversTest : public ::testing::TestWithParam<MoversRow> {};

TEST_P(MoversTest, AreToldWhenOthersThanAdministratorsMayMoveJobs) {
  StrictQueue::Server server;
  server.limit = {0, "MaxJobTime 0 of cupsd.conf", {}};
  server.cupsdConf = GetParam().cupsdConf;
  server.cupsdConfUnread = GetParam().unread;

  const Check::Finding finding = LineOf(server);

  EXPECT_EQ(finding.status, GetParam().status);
  EXPECT_EQ(finding.found, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, MoversTest,
    ::testing::Values(
        MoversRow{"AdministratorsOnly", administratorsMove, "", Check::Status::Ok, ""},
        MoversRow{"Owners",
                  "<Policy default>\n  <Limit CUPS-Move-Job>\n    Require user @OWNER @SYSTEM\n  </Limit>\n</Policy>\n",
                  "", Check::Status::Warning,
                  "others than administrators may move its jobs to another queue, where they may print unaccounted: "
                  "\"the policy default lets CUPS-Move-Job to Require user @OWNER @SYSTEM\""},
        MoversRow{"Unreadable", "", "/etc/cups/cupsd.conf cannot be read: Permission denied", Check::Status::Unknown,
                  "whether owners may move its jobs to another queue is not known: /etc/cups/cupsd.conf cannot be "
                  "read: Permission denied"}),
    ZrkTest::RowName());

struct WaitRow {
  const char* name;
  std::string since;  // as the job's status names it
  long longest;       // seconds, at 2026-12-21 15:07:11 UTC
};

void PrintTo(const WaitRow& row, std::ostream* out) { *out << row.name; }

class LongestWait : public ::testing::TestWithParam<WaitRow> {};

// The wait is measured from the time the filter's status names, in its own zone.
TEST_P(LongestWait, IsMeasuredFromTheTimeTheStatusNames) {
  StrictQueue::Server server;
  server.limit = {10800, "MaxJobTime 10800 of cupsd.conf", {}};
  server.jobs = {{7, IPP_JSTATE_PROCESSING, "ipp://localhost/printers/Office", Waits(GetParam().since)}};
  std::tm now = {};
  now.tm_year = 2026 - 1900, now.tm_mon = 11, now.tm_mday = 21, now.tm_hour = 15, now.tm_min = 7, now.tm_sec = 11;
  StrictQueue::Tally tally;
  LineOf(server, &tally, timegm(&now));
  EXPECT_EQ(tally.waiting, 1);
  EXPECT_EQ(tally.longestWaitSeconds, GetParam().longest);
}

INSTANTIATE_TEST_SUITE_P(Waits, LongestWait,
                         ::testing::Values(WaitRow{"Utc", "2026-12-21 15:02:11 +0000", 300},
                                           WaitRow{"AZoneEastOfUtc", "2026-12-21 16:02:11 +0100", 300},
                                           WaitRow{"AZoneWestOfUtc", "2026-12-21 09:32:11 -0530", 300},
                                           WaitRow{"AheadOfTheClock", "2026-12-21 15:08:11 +0000", 0},
                                           WaitRow{"NotTheFiltersForm", "a while", 0}),
                         ZrkTest::RowName());

}  // namespace
