// The real zrk-filter whose reader goes away before or during the write-out, as the next
// stage of a filter chain does when it fails. The filter must not die of SIGPIPE: it tells
// the write error once and fails the job, and what the reader did take was the job's start.
#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>

#include "AgentStandIn.h"
#include "FaultMatrix.h"
#include "FilterRun.h"
#include "Files.h"
#include "OutputReaderRun.h"
#include "RandomJobData.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::IsEmpty;

namespace {

constexpr std::size_t chunkSize = 25165824;

struct OutputFaultCase {
  const char* name;
  bool agentsJob;         // reported to the service before the write-out, or not the agent's
  std::size_t bytesRead;  // what the reader takes before it goes away
};

void PrintTo(const OutputFaultCase& row, std::ostream* out) { *out << row.name; }

const OutputFaultCase outputFaultCases[] = {
    {"ClosedBeforeTheWriteOutOfAReportedJob", true, 0},
    {"ClosedInTheFirstChunkOfAReportedJob", true, 4u << 20},
    {"ClosedInTheSecondChunkOfAReportedJob", true, chunkSize + (3u << 20)},
    {"ClosedInTheFirstChunkOfAJobNotTheAgents", false, 4u << 20},
};

// Takes the given number of bytes from the pipe, or what comes before it ends or stalls.
std::string ReadUpTo(int fd, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ReadWithin(fd, bytes.data() + done, size - done, 30s);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

class OutputFaultTest : public ::testing::TestWithParam<OutputFaultCase> {};

TEST_P(OutputFaultTest, FilterTellsTheWriteErrorAndFails) {
  const OutputFaultCase& row = GetParam();
  AgentStandIn agent;
  agent.SetAnswer("/api/v1/BillingExists", Answer::Status(404));
  agent.SetAnswer("/api/v1/CupsJob", Answer::Json(R"({"Cancel":false})"));
  FilterJob job;
  if (!row.agentsJob) job.deviceUri = "socket://printer.invalid";
  // Two full chunks and a part of a third: the reader may go away in any of them.
  job.data = SamplePdf() + RandomJobData(2 * chunkSize + 1000);
  ProcessSpec spec = job.Spec();
  spec.inputFile = ScratchFolder() + "/job";
  WriteFile(*spec.inputFile, job.data);

  std::string taken;
  const ReaderRunResult result = RunWithOutputReader(spec, [&](int fd) { taken = ReadUpTo(fd, row.bytesRead); });

  EXPECT_EQ(result.signal, 0) << "SIGPIPE is ignored";
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(taken.size(), row.bytesRead);
  EXPECT_TRUE(taken == job.data.substr(0, taken.size())) << "the reader did not get the job's start";
  EXPECT_TRUE(HasLogLine(result.errors, "error", result.pid, " Failed to write job data: Broken pipe"))
      << Abridged(result.errors);
  EXPECT_EQ(ErrorLineCount(result.errors), 1u) << Abridged(result.errors);
  EXPECT_EQ(agent.RequestsTo("/api/v1/CupsJob").size(), row.agentsJob ? 1u : 0u);
  EXPECT_THAT(SpoolFiles(), IsEmpty()) << "the backup went before the write-out";
}

INSTANTIATE_TEST_SUITE_P(Output, OutputFaultTest, ::testing::ValuesIn(outputFaultCases),
                         [](const ::testing::TestParamInfo<OutputFaultCase>& row) { return row.param.name; });

}  // namespace
