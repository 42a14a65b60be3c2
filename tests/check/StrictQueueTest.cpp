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

// The line's finding, made of the parts alone.
Check::Finding LineOf(const StrictQueue::Server& server) {
  QueueLine::Line line;
  StrictQueue::Tell(server, "Office", line);
  return line.Finding("queue Office");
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
                 {9, IPP_JSTATE_STOPPED, "ipp://localhost/printers/Office", stopped},
                 {10, IPP_JSTATE_STOPPED, "ipp://localhost/printers/Office", "Job 10 on Office stops unprinted: ..."},
                 {11, IPP_JSTATE_STOPPED, "ipp://localhost/printers/OfficeToo", stopped},
                 {12, IPP_JSTATE_PENDING, "ipp://localhost/printers/Other", ""}};

  const Check::Finding finding = LineOf(server);

  EXPECT_EQ(finding.status, Check::Status::Critical);
  EXPECT_EQ(finding.found,
            "job 7 waits for the print agent service since \"2026-12-21 15:02:11 +0000\", 1 job waits behind it, "
            "job 9 stopped unprinted after waiting for the print agent service as long as MaxJobTime allows");
  EXPECT_THAT(finding.remedy, HasSubstr("restart it as root: lp -i 9 -H restart"));
  EXPECT_THAT(finding.remedy, Not(HasSubstr("10"))) << "a job stopped as no PDF waits for no service";
}

}  // namespace
