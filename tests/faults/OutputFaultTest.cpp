// The write-out of the real zrk-filter, every way it can take: to a pipe, which is handed the
// pages of the job data, and to a socket or a file, which are written to. A slow reader that
// takes the last bytes only after the filter has ended gets the job as it was read; a reader
// that goes away before or during the write-out, as the next stage of a filter chain does when
// it fails, does not kill the filter with SIGPIPE: it tells the write error once and fails the
// job, and what the reader did take was the job's start.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "AgentStandIn.h"
#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "OutputReader.h"
#include "ProductConstants.h"
#include "RandomJobData.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SamplePdf.h"
#include "SpoolFolder.h"
#include "Strace.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::IsEmpty;

namespace {

// --- A slow reader gets every byte -----------------------------------------------------------

enum class Input { Pipe, NamedFile };

// The three tables of the write-out: every job size from every input to every output.
struct JobSize : Row {
  std::size_t bytes;
};
struct JobInput : Row {
  Input input;
};
struct JobOutput : Row {
  OutputTo output;
};

const JobSize jobSizes[] = {{"SmallJob", 10},
                            // more than a page, half of what the smallest pipe holds
                            {"SomePagesJob", 30000},
                            {"LargeJob", 2 * chunkSize + 1000}};
const JobInput jobInputs[] = {{"FromPipe", Input::Pipe}, {"FromNamedFile", Input::NamedFile}};
const JobOutput jobOutputs[] = {{"ToPipe", OutputTo::Pipe}, {"ToSocket", OutputTo::Socket}, {"ToFile", OutputTo::File}};

using WriteOutCase = std::tuple<JobSize, JobInput, JobOutput>;

// What a slow reader took: all of it, and how much of it only after the filter had ended.
struct SlowlyRead {
  std::string bytes;
  std::size_t afterTheEnd = 0;
};

// Takes the job in small steps with pauses until what is left would fit into the pipe with
// room to spare; that is left there until the filter has ended, then taken. A reader of a socket
// takes it all as it comes, slowly.
SlowlyRead ReadSlowly(int fd, std::size_t jobSize, OutputTo output) {
  // The filter may enlarge the pipe once it runs.
  const auto room = [&]() -> std::size_t {
    return output == OutputTo::Pipe ? static_cast<std::size_t>(fcntl(fd, F_GETPIPE_SZ)) / 2 : 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  SlowlyRead read;
  char piece[65536];
  for (bool ended = false;;) {
    ended = ended || WritersGone(fd);
    if (!ended && jobSize - read.bytes.size() <= room() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    const ssize_t n = ReadWithin(fd, piece, sizeof piece, 30s);
    if (n <= 0) return read;
    read.bytes.append(piece, static_cast<std::size_t>(n));
    if (ended) read.afterTheEnd += static_cast<std::size_t>(n);
    if (!ended) std::this_thread::sleep_for(1ms);
  }
}

std::string ReadAll(int fd) {
  std::string bytes;
  char block[65536];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(n));
  return bytes;
}

class WriteOutTest : public ::testing::TestWithParam<WriteOutCase> {};

TEST_P(WriteOutTest, SlowReaderGetsTheJobAsItWasRead) {
  const std::size_t size = std::get<JobSize>(GetParam()).bytes;
  const Input input = std::get<JobInput>(GetParam()).input;
  const OutputTo output = std::get<JobOutput>(GetParam()).output;
  FilterJob job;
  job.deviceUri = "socket://printer.invalid";  // not the agent's: passed on at once
  const std::string data = RandomJobData(size);
  if (input == Input::Pipe) {
    job.data = data;
  } else {
    job.inputFile = ScratchFolder() + "/d00042-001";
    WriteFile(*job.inputFile, data);
  }

  SlowlyRead taken;
  const auto read = [&](int fd) {
    taken = output == OutputTo::File ? SlowlyRead{ReadAll(fd), size} : ReadSlowly(fd, size, output);
  };
  const ProcessResult result = RunWithOutputReader(job.Spec(), read, output);
  const RunTrace traced(result);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ErrorLineCount(result.errors), 0u);
  EXPECT_EQ(taken.bytes.size(), data.size());
  EXPECT_TRUE(taken.bytes == data) << "the job changed on its way through";
  if (output == OutputTo::Pipe) {
    // The pages handed to the pipe outlive the filter: it still held some of them at its end.
    EXPECT_GT(taken.afterTheEnd, 0u) << "the reader was not slow enough to read after the end";
  }
}

INSTANTIATE_TEST_SUITE_P(Output, WriteOutTest,
                         ::testing::Combine(::testing::ValuesIn(jobSizes), ::testing::ValuesIn(jobInputs),
                                            ::testing::ValuesIn(jobOutputs)),
                         ZrkTest::RowName());

// The pages of a job go to a pipe handed over (vmsplice), to anything else written: seen in the
// system calls the filter makes, since the difference shows in nothing but speed.
class HandOverTest : public ::testing::TestWithParam<JobOutput> {};

TEST_P(HandOverTest, PagesAreHandedOnlyToAPipe) {
  const OutputTo output = GetParam().output;
  FilterJob job;
  job.deviceUri = "socket://printer.invalid";
  job.data = RandomJobData(4 << 20);
  const std::string trace = ScratchFolder() + "/trace";
  const ProcessSpec spec = UnderStrace(job.Spec(), {"-f", "-qq", "-e", "trace=vmsplice"}, trace);

  std::string taken;
  const auto read = [&](int fd) { taken = ReadAll(fd); };
  const ProcessResult result = RunWithOutputReader(spec, read, output);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(taken == job.data) << "the job changed on its way through";
  const bool handedOver = ReadFile(trace).find("vmsplice(1,") != std::string::npos;
  EXPECT_EQ(handedOver, output == OutputTo::Pipe);
}

INSTANTIATE_TEST_SUITE_P(Output, HandOverTest, ::testing::ValuesIn(jobOutputs), ZrkTest::RowName());

// --- A reader that goes away -----------------------------------------------------------------

struct OutputFaultCase : Row {
  bool agentsJob;         // reported to the service before the write-out, or not the agent's
  std::size_t bytesRead;  // what the reader takes before it goes away
  OutputTo output;
  const char* error;  // the error line's message, a regular expression
};

const char* const brokenPipe = " Failed to write job data: Broken pipe";
// A socket closed with bytes unread resets the connection; closed without, it is a broken pipe.
const char* const socketGone = " Failed to write job data: (Broken pipe|Connection reset by peer)";

const OutputFaultCase outputFaultCases[] = {
    {"ClosedBeforeTheWriteOutOfAReportedJob", true, 0, OutputTo::Pipe, brokenPipe},
    {"ClosedInTheFirstChunkOfAReportedJob", true, 4u << 20, OutputTo::Pipe, brokenPipe},
    {"ClosedInTheSecondChunkOfAReportedJob", true, chunkSize + (3u << 20), OutputTo::Pipe, brokenPipe},
    {"ClosedInTheFirstChunkOfAJobNotTheAgents", false, 4u << 20, OutputTo::Pipe, brokenPipe},
    {"SocketClosedBeforeTheWriteOut", false, 0, OutputTo::Socket, socketGone},
    {"SocketClosedInTheSecondChunk", true, chunkSize + (3u << 20), OutputTo::Socket, socketGone},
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
  agent.SetAnswer(billingExistsApi, Answer::Status(404));
  agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
  FilterJob job;
  if (!row.agentsJob) job.deviceUri = "socket://printer.invalid";
  // Two full chunks and a part of a third: the reader may go away in any of them.
  job.data = SamplePdf() + RandomJobData(2 * chunkSize + 1000);
  ProcessSpec spec = job.Spec();
  spec.inputFile = ScratchFolder() + "/job";
  WriteFile(*spec.inputFile, job.data);

  std::string taken;
  const auto read = [&](int fd) { taken = ReadUpTo(fd, row.bytesRead); };
  const ProcessResult result = RunWithOutputReader(spec, read, row.output);
  const RunTrace traced(result);

  EXPECT_EQ(result.signal, 0) << "SIGPIPE is ignored";
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(taken.size(), row.bytesRead);
  EXPECT_TRUE(taken == job.data.substr(0, taken.size())) << "the reader did not get the job's start";
  EXPECT_THAT(result, WroteLogLine("error", row.error));
  EXPECT_EQ(ErrorLineCount(result.errors), 1u);
  EXPECT_EQ(agent.RequestsTo(cupsJobApi).size(), row.agentsJob ? 1u : 0u);
  EXPECT_THAT(SpoolFiles(), IsEmpty()) << "the backup went before the write-out";
}

INSTANTIATE_TEST_SUITE_P(Output, OutputFaultTest, ::testing::ValuesIn(outputFaultCases), ZrkTest::RowName());

}  // namespace
