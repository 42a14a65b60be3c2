// The real zrk-filter with a spool folder that cannot take the job's backup: missing, not
// writable for the filter, full before or in the middle of the backup, or a backup whose mode
// cannot be set or whose file fails as it is closed. The job is still reported, with an empty
// backup path, passes whole, and nothing of it stays in the folder.
#include <gmock/gmock.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "AgentStandIn.h"
#include "FileSnapshot.h"
#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "ProductConstants.h"
#include "RandomJobData.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SamplePdf.h"
#include "SpoolFolder.h"
#include "Strace.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

enum class Spool {
  Missing,
  NotWritableForTheFilter,  // a folder of root's, mode 0755, and the filter runs as nobody
  ReadOnly,                 // a read-only mount, which even root cannot write
  NoFileLeft,               // a file system without a free inode: no file can be made
  FullInTheFirstChunk,      // room for a part of the job's first chunk
  FullAfterTheFirstChunk,   // room for the first chunk of the job and part of the second
  ModeCannotBeSet,          // the backup's fchmod fails (put into the filter's system calls by strace)
  CloseFails,               // the backup's close fails, as on a file system that writes out at close
};

struct SpoolFaultCase : Row {
  Spool spool;
  const char* line;  // the error line, after the process id
};

const SpoolFaultCase spoolFaultCases[] = {
    {"Missing", Spool::Missing, " Failed to open file /var/spool/cups/tmp/tmp-zrk-job-42"},
    {"NotWritableForTheFilter", Spool::NotWritableForTheFilter,
     " Failed to open file /var/spool/cups/tmp/tmp-zrk-job-42"},
    {"ReadOnly", Spool::ReadOnly, " Failed to open file /var/spool/cups/tmp/tmp-zrk-job-42"},
    {"NoFileLeft", Spool::NoFileLeft, " Failed to open file /var/spool/cups/tmp/tmp-zrk-job-42"},
    {"FullInTheFirstChunk", Spool::FullInTheFirstChunk, " Failed to write file /var/spool/cups/tmp/tmp-zrk-job-42"},
    {"FullAfterTheFirstChunk", Spool::FullAfterTheFirstChunk,
     " Failed to write file /var/spool/cups/tmp/tmp-zrk-job-42"},
    {"ModeCannotBeSet", Spool::ModeCannotBeSet,
     " Failed to set the mode of file /var/spool/cups/tmp/tmp-zrk-job-42: Operation not permitted"},
    {"CloseFails", Spool::CloseFails, " Failed to write file /var/spool/cups/tmp/tmp-zrk-job-42"},
};

class SpoolFaultTest : public ::testing::TestWithParam<SpoolFaultCase> {
 protected:
  SpoolFaultTest() {
    job.data = SamplePdf() + RandomJobData(1 << 20);
    agent.SetAnswer(billingExistsApi, Answer::Status(404));
    agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
    agent.OnRequest([this](const ReceivedRequest& request) {
      if (request.path != cupsJobApi) return;
      std::lock_guard<std::mutex> lock(mutex_);
      backupSeen_ = FileSnapshot::Of(BackupPath(job.jobId));
    });
  }

  // Makes the spool folder as the row has it; gives the run of the filter.
  ProcessSpec Arrange(Spool spool) {
    ProcessSpec spec = job.Spec();
    switch (spool) {
      case Spool::Missing:
        EXPECT_EQ(rmdir(spoolTmpFolder), 0);
        break;
      case Spool::NotWritableForTheFilter:
        EXPECT_EQ(chmod(spoolTmpFolder, 0755), 0);
        spec = AsNobody(spec);
        break;
      case Spool::ReadOnly:
        EXPECT_EQ(mount(spoolTmpFolder, spoolTmpFolder, nullptr, MS_BIND, nullptr), 0);
        EXPECT_EQ(mount(nullptr, spoolTmpFolder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        break;
      case Spool::NoFileLeft:
        EXPECT_EQ(mount("zrk-no-inode", spoolTmpFolder, "tmpfs", 0, "size=1m,nr_inodes=1,mode=1777"), 0);
        break;
      case Spool::FullInTheFirstChunk:
        EXPECT_EQ(mount("zrk-full", spoolTmpFolder, "tmpfs", 0, "size=64k,mode=1777"), 0);
        break;
      case Spool::FullAfterTheFirstChunk:
        // The job comes in a full chunk, a second of 6 MiB and the closing empty one; the
        // folder takes the first and 2 MiB of the second.
        job.data = SamplePdf() + RandomJobData(chunkSize + (6u << 20));
        spec = job.Spec();
        EXPECT_EQ(mount("zrk-full", spoolTmpFolder, "tmpfs", 0, "size=26m,mode=1777"), 0);
        break;
      case Spool::ModeCannotBeSet:
        spec = UnderStrace(spec, {"-f", "-qq", "-e", "trace=fchmod", "-e", "inject=fchmod:error=EPERM"}, Trace());
        break;
      case Spool::CloseFails:
        spec = UnderStrace(
            spec, {"-f", "-qq", "-P", BackupPath(job.jobId), "-e", "trace=close", "-e", "inject=close:error=EIO"},
            Trace());
        break;
    }
    return spec;
  }

  static std::string Trace() { return ScratchFolder() + "/trace"; }

  // The same run with the rights of the user nobody, as a scheduler runs filters.
  static ProcessSpec AsNobody(ProcessSpec spec) {
    std::vector<std::string> arguments = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", spec.program};
    arguments.insert(arguments.end(), spec.arguments.begin() + 1, spec.arguments.end());
    spec.program = "/usr/bin/setpriv";
    spec.arguments = arguments;
    return spec;
  }

  // Run by another user than root, the namespace has no user but that one, who owns every file.
  static bool CanRunAsNobody() {
    ProcessSpec check;
    check.program = "/bin/true";
    check.arguments = {"true"};
    return ZrkTest::Run(AsNobody(check)).exitStatus == 0;
  }

  FileSnapshot BackupSeen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return backupSeen_;
  }

  FilterJob job;
  AgentStandIn agent;

 private:
  std::mutex mutex_;
  FileSnapshot backupSeen_;
};

TEST_P(SpoolFaultTest, JobIsReportedWithoutABackupAndPassesWhole) {
  const SpoolFaultCase& row = GetParam();
  if (row.spool == Spool::NotWritableForTheFilter && !CanRunAsNobody()) {
    GTEST_SKIP() << "needs root: no user nobody in this namespace to be refused a folder of root's";
  }
  const ProcessSpec spec = Arrange(row.spool);

  const ProcessResult result = ZrkTest::Run(spec);
  const RunTrace traced(result);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output.size(), job.data.size());
  EXPECT_TRUE(result.output == job.data) << "the job changed on its way through";
  // Under strace the filter is a process of its own, whatever its id.
  EXPECT_THAT(LogMessages(result.errors, "error"), LinesAre({row.line}));
  const auto reports = agent.RequestsTo(cupsJobApi);
  ASSERT_EQ(reports.size(), 1u) << "a failed backup does not stop the report";
  EXPECT_THAT(reports[0].body, HasSubstr(R"("CupsPdfPath":""})"));
  EXPECT_FALSE(BackupSeen().Exists()) << "no partial backup waits for the service";
  EXPECT_THAT(SpoolFiles(), IsEmpty());
  EXPECT_EQ(Exists(spoolTmpFolder), row.spool != Spool::Missing) << "the filter makes no folder";
}

// The backup cannot be removed once the job goes on (the folder turned read-only while the
// service decided): the job still passes whole, and one line tells of the document left
// behind, after the lines of the report, which stay as they are; the administrator's follows.
TEST(BackupRemovalFaultTest, BackupThatCannotBeRemovedIsTold) {
  FilterJob job;
  job.data = SamplePdf() + RandomJobData(1 << 20);
  AgentStandIn agent;
  agent.SetAnswer(billingExistsApi, Answer::Status(404));
  agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
  agent.OnRequest([](const ReceivedRequest& request) {
    if (request.path != cupsJobApi) return;
    EXPECT_EQ(mount(spoolTmpFolder, spoolTmpFolder, nullptr, MS_BIND, nullptr), 0);
    EXPECT_EQ(mount(nullptr, spoolTmpFolder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  });

  const ProcessResult result = ZrkTest::Run(job.Spec());
  const RunTrace traced(result);
  umount(spoolTmpFolder);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.output == job.data) << "the job changed on its way through";
  EXPECT_THAT(result.errors,
              ::testing::EndsWith(ExpectedLog(result.pid)
                                      .Debug(" CupsJob status: 200")
                                      .Debug(R"( CupsJob Response: {"Cancel":false})")
                                      .Error(" Failed to remove file " + BackupPath("42") + ": Read-only file system")
                                      .CupsWarning("Job 42 on Office leaves its backup behind: " + BackupPath("42") +
                                                   " cannot be removed: Read-only file system")
                                      .Text()));
  EXPECT_EQ(ErrorLineCount(result.errors), 1u);
  EXPECT_THAT(SpoolFiles(), ::testing::ElementsAre("tmp-zrk-job-42"));
}

INSTANTIATE_TEST_SUITE_P(Spool, SpoolFaultTest, ::testing::ValuesIn(spoolFaultCases), ZrkTest::RowName());

}  // namespace
