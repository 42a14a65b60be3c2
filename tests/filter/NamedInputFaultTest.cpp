// The named input of the real zrk-filter failing while it is read, with the fault put into the
// filter's own system calls by strace: the file shrinks between the moment its length is taken
// and the read, or the read fails. A job that lost bytes never prints as if it were whole: one
// error line, exit status 1, nothing on standard output. With the same delay but no fault, the
// job passes whole.
#include <gmock/gmock.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "RandomJobData.h"
#include "RunTrace.h"
#include "RunningProcesses.h"
#include "Strace.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::IsEmpty;

namespace {

constexpr std::size_t jobSize = 50000009;
constexpr std::size_t shrunkSize = 1000000;

// The running filter's process id (strace runs in between).
pid_t RunningFilter() {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<pid_t> filters = RunningProcesses("zrk-filter");
    if (!filters.empty()) return filters.front();
    std::this_thread::sleep_for(5ms);
  }
  return -1;
}

class NamedInputFaultTest : public ::testing::Test {
 protected:
  NamedInputFaultTest() {
    job.deviceUri = "socket://printer.invalid";  // not the agent's: the intake alone decides
    job.inputFile = ScratchFolder() + "/d00042-001";
    data = RandomJobData(jobSize);
    WriteFile(*job.inputFile, data);
  }

  // The filter with its first read of the named file held back for a while, and the fault.
  ProcessSpec Traced(const std::string& fault) const {
    return UnderStrace(job.Spec(), {"-f", "-qq", "-P", *job.inputFile, "-e", "trace=read", "-e", fault},
                       ScratchFolder() + "/trace");
  }

  FilterJob job;
  std::string data;
};

TEST_F(NamedInputFaultTest, FileThatShrinksWhileReadFailsTheJob) {
  Child child(Traced("inject=read:delay_enter=1000000:when=1"));
  const pid_t filter = RunningFilter();
  ASSERT_TRUE(WaitUntilReading(filter, *job.inputFile, 10s)) << "the filter never read its input";
  ASSERT_EQ(truncate(job.inputFile->c_str(), shrunkSize), 0);
  const ProcessResult result = child.Wait(60s);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.output, IsEmpty()) << "a job that lost bytes went on";
  EXPECT_THAT(LogMessages(result.errors, "error"),
              LinesAre({" Failed to read " + *job.inputFile + ": it ended after " + std::to_string(shrunkSize) +
                        " of " + std::to_string(jobSize) + " bytes"}));
  EXPECT_THAT(CupsLines(result.errors),
              LinesAre({CupsErrorLine("Job 42 on Office stops: its input file " + *job.inputFile + " ended after " +
                                      std::to_string(shrunkSize) + " of " + std::to_string(jobSize) + " bytes")}));
}

TEST_F(NamedInputFaultTest, ReadErrorFailsTheJob) {
  Child child(Traced("inject=read:error=EIO:when=1"));
  const ProcessResult result = child.Wait(60s);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_THAT(LogMessages(result.errors, "error"),
              LinesAre({" Failed to read " + *job.inputFile + ": Input/output error"}));
  EXPECT_THAT(CupsLines(result.errors),
              LinesAre({CupsErrorLine("Job 42 on Office stops: its input file " + *job.inputFile +
                                      " cannot be read: Input/output error")}));
}

TEST_F(NamedInputFaultTest, SlowReadOfAFileThatStaysPassesItWhole) {
  Child child(Traced("inject=read:delay_enter=1000000:when=1"));
  const ProcessResult result = child.Wait(60s);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output.size(), data.size());
  EXPECT_TRUE(result.output == data) << "the job changed on its way through";
  EXPECT_THAT(LogMessages(result.errors, "error"), IsEmpty());
  EXPECT_THAT(CupsLines(result.errors), IsEmpty());
}

}  // namespace
