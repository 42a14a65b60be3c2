// The frame of zrk-filter, run as the scheduler runs it: the argument count, the intake from
// standard input or a named file, refused input, and the write-out of the job data.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <vector>

#include "Files.h"
#include "FilledFifo.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "ProductConstants.h"
#include "RandomJobData.h"
#include "RowName.h"
#include "RunTrace.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Runs the filter as a child process and judges it from outside, by its exit status or signal, its
// standard output and its standard error. The fixture's job supplies the command line and the
// data; a test changes the job, or the spec made from it, before the run. One table drives the
// refused runs, whose log lines are compared in full. The remaining tests check that job data
// leaves unchanged, and what happens when a reader of the output or of the errors goes away.
class FilterFrameTest : public ::testing::Test {
 protected:
  FilterFrameTest() {
    job.deviceUri = "socket://printer.invalid";  // not the agent's: the frame alone decides
  }

  static ProcessResult RunFilter(const ProcessSpec& spec) { return ZrkTest::Run(spec, 30s); }
  // The spec is built at the moment of the call, so changes to the job count only if made before
  // it.
  ProcessResult RunFilter() { return RunFilter(job.Spec()); }

  // Standard input is a pipe holding bytes the filter must leave alone.
  ProcessResult RunWithUnreadStdin(ProcessSpec spec, std::string* unread) {
    // The pipe has to outlive the run: its rest is taken after the filter has ended, so whatever
    // the filter consumed would be absent from unread.
    FilledFifo stdinPipe(ScratchFolder() + "/stdin", "stdin data that stays unread");
    // In a ProcessSpec this is the source of standard input; the field of the same name in
    // FilterJob is the file named on the command line.
    spec.inputFile = stdinPipe.Path();
    ProcessResult result = RunFilter(spec);
    *unread = stdinPipe.TakeUnread();
    return result;
  }

  std::string Scratch(const std::string& name) const { return ScratchFolder() + "/" + name; }

  // Each test gets a fixture of its own and so a fresh job; the expected lines rely on its
  // defaults, job 42 on Office.
  FilterJob job;
};

// --- Refused runs: exactly these log lines, nothing on standard output ---------------------

enum class Input { Stdin, EmptyStdin, StdinIsFolder, EmptyFile, MissingFile, EmptyName, NamedPipe, LonelyNamedPipe };

struct RefusalCase : Row {
  // 6 is a run without a file, 7 adds the file's name; 5 and 8 lie just outside the accepted
  // range.
  std::size_t argumentCount;  // argc, the program's name included
  Input input;
  bool started;          // the start line comes first
  // "{pid}" also stands in this text, since the process id is known only after the run.
  const char* message;   // "{}" stands for the named input
  const char* cupsLine;  // the administrator's line after it; "{}" as above
  int exitStatus;
  // False for the two rows that replace standard input: no filled pipe exists there, so there is
  // nothing to compare.
  bool stdinLeftUnread;
};

constexpr const char* refusedArguments =
    "ERROR: zrk-filter stops: CUPS runs it with 5 or 6 arguments (job id, user, title, copies, options and an "
    "optional file), not ";

// The line counts without the program's name: argc 5 is reported as 4, and argc 8 as 7 below.
const std::string fiveArguments = std::string(refusedArguments) + "4";
const std::string eightArguments = std::string(refusedArguments) + "7";

// The rows keep pointers into the two strings above, which must therefore be defined before this
// table and stay unchanged.
const RefusalCase refusalCases[] = {
    {"FiveArguments", 5, Input::Stdin, false, "[ZRK][error] {pid} Invalid args", fiveArguments.c_str(), 22, true},
    {"EightArguments", 8, Input::Stdin, false, "[ZRK][error] {pid} Invalid args", eightArguments.c_str(), 22, true},
    {"EmptyStdin", 6, Input::EmptyStdin, true, "[ZRK][error] {pid} Stdin buffer is empty",
     "ERROR: Job 42 on Office stops: it holds no data", 1, false},
    {"StdinReadError", 6, Input::StdinIsFolder, true, "[ZRK][error] {pid} Failed to read stdin",
     "ERROR: Job 42 on Office stops: its data cannot be read from standard input: Is a directory", 1, false},
    {"EmptyNamedFile", 7, Input::EmptyFile, true, "[ZRK][error] {pid} Stdin buffer is empty",
     "ERROR: Job 42 on Office stops: it holds no data", 1, true},
    {"MissingNamedFile", 7, Input::MissingFile, true, "[ZRK][error] {pid} Error opening {}",
     "ERROR: Job 42 on Office stops: its input file {} cannot be opened: No such file or directory", 1, true},
    {"EmptyFileName", 7, Input::EmptyName, true, "[ZRK][error] {pid} Error opening {}",
     "ERROR: Job 42 on Office stops: its input file {} cannot be opened: No such file or directory", 1, true},
    {"NamedPipeAsInput", 7, Input::NamedPipe, true,
     "[ZRK][error] {pid} Cannot tell the length of {}: it is not a regular file",
     "ERROR: Job 42 on Office stops: its input file {} has no length to read: it is not a regular file", 1, true},
    // Nobody will ever write into it: the filter must not wait for a writer to open it.
    {"NamedPipeWithoutWriterAsInput", 7, Input::LonelyNamedPipe, true,
     "[ZRK][error] {pid} Cannot tell the length of {}: it is not a regular file",
     "ERROR: Job 42 on Office stops: its input file {} has no length to read: it is not a regular file", 1, true},
};

// Replaces the first occurrence only, and returns the text as it was if the field is absent.
// Looking for "{}" does not hit "{pid}", so the two fields can be filled one after the other.
std::string Replace(std::string text, const std::string& field, const std::string& value) {
  const std::size_t at = text.find(field);
  return at == std::string::npos ? text : text.replace(at, field.size(), value);
}

class RefusedRunTest : public FilterFrameTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  // The named input of the case, made in the scratch folder.
  std::string NamedInput(Input input) {
    // The default covers EmptyName, where the empty text itself becomes the file argument, and the
    // rows that read standard input, where it goes unused. EightArguments passes it too, as its
    // seventh argument.
    switch (input) {
      case Input::EmptyFile:
        WriteFile(Scratch("empty"), "");
        return Scratch("empty");
      case Input::MissingFile:
        return Scratch("missing");
      case Input::NamedPipe:
        namedPipe_.emplace(Scratch("named-pipe"), "job data in a pipe");
        return namedPipe_->Path();
      case Input::LonelyNamedPipe:
        mkfifo(Scratch("lonely-pipe").c_str(), 0600);
        return Scratch("lonely-pipe");
      default:
        return "";
    }
  }

  // Held by the fixture so that the pipe still exists when the filter runs, after NamedInput has
  // returned.
  std::optional<FilledFifo> namedPipe_;
};

TEST_P(RefusedRunTest, WritesOneLineAndEnds) {
  const RefusalCase& row = GetParam();
  ProcessSpec spec = job.Spec();
  const std::string named = NamedInput(row.input);
  // The spec starts with 6 arguments, the program's name included. A row of 7 gains the named
  // input, a row of 8 that and one more, and a row of 5 loses the options.
  if (row.argumentCount >= 7) spec.arguments.push_back(named);
  if (row.argumentCount == 8) spec.arguments.push_back("one-too-many");
  if (row.argumentCount == 5) spec.arguments.resize(5);

  ProcessResult result;
  std::string unread;
  if (row.input == Input::EmptyStdin) {
    spec.input.clear();
    result = RunFilter(spec);
  } else if (row.input == Input::StdinIsFolder) {
    spec.inputFile = ScratchFolder();
    result = RunFilter(spec);
  } else {
    // Rows with a named file or a wrong count get a filled standard input as well, to show that
    // the refusal came without reading it.
    result = RunWithUnreadStdin(spec, &unread);
  }
  // Needs a name: an unnamed object would be gone at the end of this statement, before the checks
  // below.
  const RunTrace traced(result);

  std::vector<std::string> expected;
  // A wrong argument count is refused before the start line is written, so those rows expect two
  // lines and the others three.
  if (row.started) expected.push_back(DebugLine(result.pid, " Starting zrk-filter"));
  expected.push_back(Replace(Replace(row.message, "{pid}", std::to_string(result.pid)), "{}", named) + "\n");
  expected.push_back(Replace(row.cupsLine, "{}", named) + "\n");
  EXPECT_THAT(Lines(result.errors), LinesAre(expected));
  EXPECT_EQ(result.exitStatus, row.exitStatus);
  EXPECT_EQ(result.output, "");
  if (row.stdinLeftUnread) {
    EXPECT_EQ(unread, "stdin data that stays unread");
  }
}

INSTANTIATE_TEST_SUITE_P(Frame, RefusedRunTest, ::testing::ValuesIn(refusalCases), ZrkTest::RowName());

// --- Jobs that pass through ----------------------------------------------------------------

void ExpectStartedWithoutErrors(const ProcessResult& result) {
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(result.errors.rfind(DebugLine(result.pid, " Starting zrk-filter"), 0), 0u) << "the start line first";
  EXPECT_THAT(result.errors, Not(HasSubstr("[ZRK][error]")));
  EXPECT_THAT(CupsLines(result.errors), IsEmpty()) << "nothing for the administrator when all went well";
}

// Sizes on both sides of the chunk limit, where a lost or doubled byte at the seam between two
// chunks would show.
struct JobSize : Row {
  std::size_t bytes;
};

class StdinPassThroughTest : public FilterFrameTest, public ::testing::WithParamInterface<JobSize> {};

TEST_P(StdinPassThroughTest, JobDataLeavesByteForByte) {
  job.data = RandomJobData(GetParam().bytes);

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output.size(), job.data.size());
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data; the
  // size check above tells whether bytes are missing.
  EXPECT_TRUE(result.output == job.data) << "the job data changed on its way through";
  ExpectStartedWithoutErrors(result);
}

INSTANTIATE_TEST_SUITE_P(Frame, StdinPassThroughTest,
                         ::testing::Values(JobSize{"OneByte", 1}, JobSize{"OneByteShortOfAChunk", chunkSize - 1},
                                           JobSize{"OneChunk", chunkSize},
                                           JobSize{"OneByteBeyondAChunk", chunkSize + 1}),
                         ZrkTest::RowName());

TEST_F(FilterFrameTest, NamedFileIsPassedOnAndStdinLeftAlone) {
  const std::string content = RandomJobData(1000);
  WriteFile(Scratch("job"), content);
  // Set before Spec() is called, which puts the name on the command line. Standard input holds
  // other bytes, so matching output can only come from the file.
  job.inputFile = Scratch("job");

  std::string unread;
  const ProcessResult result = RunWithUnreadStdin(job.Spec(), &unread);
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.output == content) << "the named file's bytes changed on their way through";
  EXPECT_EQ(unread, "stdin data that stays unread");
  ExpectStartedWithoutErrors(result);
}

TEST_F(FilterFrameTest, ReaderGoneEndsWithTheWriteError) {
  // More than two chunks, far beyond what a pipe holds by default, so the write cannot finish into
  // the pipe's buffer unnoticed.
  job.data = RandomJobData(2 * chunkSize + 1);
  ProcessSpec spec = job.Spec();
  spec.closeOutputAtOnce = true;

  const ProcessResult result = RunFilter(spec);
  const RunTrace traced(result);

  // With SIGPIPE ignored the write returns an error that the filter can report; otherwise the
  // signal would end it without a line.
  EXPECT_EQ(result.signal, 0) << "SIGPIPE is ignored";
  EXPECT_EQ(result.exitStatus, 1);
  const std::vector<std::string> lines = Lines(result.errors);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), DebugLine(result.pid, " Starting zrk-filter"));
  // Has to stop the test here: with a single line, size() - 2 would wrap around and index far
  // outside the vector.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], ErrorLine(result.pid, " Failed to write job data: Broken pipe")) << "one error";
  EXPECT_EQ(lines.back(), CupsErrorLine("Job 42 on Office stops: its data cannot be passed on to the next filter: "
                                        "Broken pipe"))
      << "then the administrator's line, then the end";
  // The first and the last occurrence are at the same place only if the mark does not appear
  // twice.
  EXPECT_EQ(result.errors.find("[ZRK][error]"), result.errors.rfind("[ZRK][error]")) << "one error line";
}

// When the scheduler's end of standard error goes away, the log lines fail and the job still
// leaves whole.
TEST_F(FilterFrameTest, ErrorsReaderGoneStillPassesTheJobOn) {
  job.data = RandomJobData(1000);
  ProcessSpec spec = job.Spec();
  // Leaves no log text to examine, so this test judges by signal, exit status and output alone.
  spec.closeErrorsAtOnce = true;

  const ProcessResult result = RunFilter(spec);
  const RunTrace traced(result);

  EXPECT_EQ(result.signal, 0) << "SIGPIPE is ignored";
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.output == job.data) << "the job data changed on its way through";
}

}  // namespace
