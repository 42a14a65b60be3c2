// Every log line of the real zrk-filter reaches standard error in one write, text and line
// feed together: all filters of a CUPS chain share one standard error pipe, and output of
// another filter must never land inside a line. Seen with strace, on the roads that write the
// most lines: a reported job that goes on, a service that is not there. The lines for the
// administrator, with CUPS's own prefixes, are lines of their own in the same way.
#include <gmock/gmock.h>

#include <optional>

#include "AgentStandIn.h"
#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "ProductConstants.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SamplePdf.h"
#include "Strace.h"

using namespace ZrkTest;
using ::testing::EndsWith;
using ::testing::StartsWith;

namespace {

struct LogRoad : Row {
  bool serviceUp;
  std::size_t lines;      // the filter writes at least these many
  std::size_t cupsLines;  // of them with CUPS's prefixes
};

class LogWriteTest : public ::testing::TestWithParam<LogRoad> {};

TEST_P(LogWriteTest, EachLineIsOneWrite) {
  std::optional<AgentStandIn> agent;
  if (GetParam().serviceUp) {
    agent.emplace();
    agent->SetAnswer(billingExistsApi, Answer::Status(404));
    agent->SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
  }
  FilterJob job;
  job.data = SamplePdf();
  const std::string trace = ScratchFolder() + "/trace";

  const ProcessResult result = ZrkTest::Run(UnderStrace(job.Spec(), StderrWriteOptions(), trace));
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  const std::vector<TracedWrite> writes = StderrWrites(trace);
  EXPECT_GE(writes.size(), GetParam().lines);
  std::string written;
  std::size_t cupsWrites = 0;
  for (const TracedWrite& write : writes) {
    // One line: its prefix once at the start, its line feed at the end (the job document's own
    // line feed stands just before it).
    EXPECT_THAT(write.bytes, EndsWith("\n"));
    EXPECT_EQ(write.bytes.find("[ZRK][", 1), std::string::npos) << write.bytes;
    if (CupsLines(write.bytes).empty()) {
      EXPECT_THAT(write.bytes, StartsWith("[ZRK]["));
    } else {
      ++cupsWrites;
      EXPECT_EQ(write.bytes.find('\n'), write.bytes.size() - 1) << write.bytes;
    }
    written += write.bytes;
  }
  EXPECT_EQ(cupsWrites, GetParam().cupsLines);
  EXPECT_EQ(written, result.errors) << "standard error got something besides these writes";
}

INSTANTIATE_TEST_SUITE_P(Roads, LogWriteTest,
                         ::testing::Values(LogRoad{"ReportedJobGoesOn", true, 5, 1},
                                           LogRoad{"ServiceNotThere", false, 5, 2}),
                         ZrkTest::RowName());

}  // namespace
