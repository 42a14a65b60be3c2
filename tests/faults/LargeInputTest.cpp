// A named input of more than 2 GiB, more than one system write can move, through the real
// zrk-filter: it must reach standard output whole, as a PDF reported with its whole backup
// and as a job that is not a PDF. The input is a sparse file with marks at its start, across
// the 2 GiB line and at its end; the output is compared with it as it streams by, so the test
// never holds the job itself.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "AgentStandIn.h"
#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "OutputReader.h"
#include "ProductConstants.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SpoolFolder.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

constexpr std::uint64_t twoGiB = std::uint64_t{1} << 31;

struct Mark {
  std::uint64_t offset;
  std::string bytes;
};

// A job of zero bytes but for a few marks, kept on disk as a sparse file.
class SparseJob {
 public:
  SparseJob(std::uint64_t size, std::vector<Mark> marks) : size_(size), marks_(std::move(marks)) {}

  std::uint64_t Size() const { return size_; }
  const std::vector<Mark>& Marks() const { return marks_; }

  void WriteTo(const std::string& path) const {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ftruncate(fd, static_cast<off_t>(size_)) == 0;
    for (const Mark& mark : marks_) {
      written = written && pwrite(fd, mark.bytes.data(), mark.bytes.size(), static_cast<off_t>(mark.offset)) ==
                               static_cast<ssize_t>(mark.bytes.size());
    }
    if (fd >= 0) close(fd);
    if (!written) throw std::runtime_error("cannot write the sparse job " + path);
  }

  // The job's bytes from the offset on, as many as fit the block.
  void Fill(std::uint64_t at, char* block, std::size_t size) const {
    std::memset(block, 0, size);
    for (const Mark& mark : marks_) {
      const std::uint64_t begin = std::max(at, mark.offset);
      const std::uint64_t end = std::min(at + size, mark.offset + mark.bytes.size());
      if (begin < end) std::memcpy(block + (begin - at), mark.bytes.data() + (begin - mark.offset), end - begin);
    }
  }

 private:
  std::uint64_t size_;
  std::vector<Mark> marks_;
};

// Whether the file has the job's length and its marks where the job has them.
bool FileHolds(const std::string& path, const SparseJob& job) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info = {};
  bool same = fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) == job.Size();
  for (const Mark& mark : job.Marks()) {
    std::string found(mark.bytes.size(), '\0');
    same =
        same &&
        pread(fd, found.data(), found.size(), static_cast<off_t>(mark.offset)) == static_cast<ssize_t>(found.size()) &&
        found == mark.bytes;
  }
  close(fd);
  return same;
}

// What came out on standard output, compared with the job block by block as it arrived.
struct OutputSeen {
  std::uint64_t size = 0;
  std::optional<std::uint64_t> firstDifference;
};

OutputSeen CompareOutput(int fd, const SparseJob& job) {
  OutputSeen seen;
  std::vector<char> block(1 << 20);
  std::vector<char> expected(block.size());
  for (;;) {
    const ssize_t n = ReadWithin(fd, block.data(), block.size(), 60s);
    if (n < 0) ADD_FAILURE() << "standard output stalled or failed after " << seen.size << " bytes";
    if (n <= 0) return seen;
    const auto count = static_cast<std::size_t>(n);
    job.Fill(seen.size, expected.data(), count);
    if (!seen.firstDifference && std::memcmp(block.data(), expected.data(), count) != 0) {
      const auto at = std::mismatch(block.begin(), block.begin() + n, expected.begin()).first - block.begin();
      seen.firstDifference = seen.size + static_cast<std::uint64_t>(at);
    }
    seen.size += count;
  }
}

struct LargeInputCase : Row {
  const char* header;  // the job's first bytes
  bool reported;
  const char* line;  // a debug line of the run
};

const LargeInputCase largeInputCases[] = {
    {"PdfDocument", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", true, " CupsJob status: 200"},
    {"NotAPdf", "%!PS-Adobe-3.0\n", false, " Not a PDF, ignoring"},
};

class LargeInputTest : public ::testing::TestWithParam<LargeInputCase> {};

TEST_P(LargeInputTest, JobReachesStandardOutputWhole) {
  const LargeInputCase& row = GetParam();
  const SparseJob sparse(twoGiB + (3u << 20) + 5, {{0, row.header},
                                                   {std::uint64_t{1} << 30, "one GiB in"},
                                                   {twoGiB - 6, "<across 2 GiB>"},
                                                   {twoGiB + (3u << 20) + 5 - 6, "%%EOF\n"}});
  FilterJob job;
  job.inputFile = ScratchFolder() + "/d00042-001";
  sparse.WriteTo(*job.inputFile);
  AgentStandIn agent;
  agent.SetAnswer(billingExistsApi, Answer::Status(404));
  agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
  std::mutex mutex;
  bool backupWhole = false;
  agent.OnRequest([&](const ReceivedRequest& request) {
    if (request.path != cupsJobApi) return;
    std::lock_guard<std::mutex> lock(mutex);
    backupWhole = FileHolds(BackupPath(job.jobId), sparse) && Permissions(BackupPath(job.jobId)) == 0660u;
  });

  OutputSeen output;
  const auto compare = [&](int fd) { output = CompareOutput(fd, sparse); };
  const ProcessResult result = RunWithOutputReader(job.Spec(), compare, OutputTo::Pipe, 120s);
  const RunTrace traced(result);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(output.size, sparse.Size());
  EXPECT_EQ(output.firstDifference, std::nullopt) << "the job changed on its way through";
  EXPECT_THAT(result, WroteLogLine("debug", row.line));
  EXPECT_EQ(ErrorLineCount(result.errors), 0u);
  const auto reports = agent.RequestsTo(cupsJobApi);
  ASSERT_EQ(reports.size(), row.reported ? 1u : 0u);
  if (row.reported) {
    EXPECT_THAT(reports[0].body, HasSubstr(R"("CupsPdfPath":"\/var\/spool\/cups\/tmp\/tmp-zrk-job-42")"));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(backupWhole) << "the backup did not hold the whole job while the service decided";
  }
  EXPECT_THAT(SpoolFiles(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Input, LargeInputTest, ::testing::ValuesIn(largeInputCases), ZrkTest::RowName());

}  // namespace
