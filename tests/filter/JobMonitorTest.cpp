// The filter's whole road for one job, run as the scheduler runs it, against the stand-in
// agent service over real HTTP, in a private namespace with its own spool folder.
#include <gmock/gmock.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "AgentStandIn.h"
#include "DocumentedNumbers.h"
#include "FileSnapshot.h"
#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "Pipe.h"
#include "ProductConstants.h"
#include "RowName.h"
#include "RunTrace.h"
#include "RunningProcesses.h"
#include "SamplePdf.h"
#include "SpoolFolder.h"

using namespace ZrkTest;
using namespace std::chrono_literals;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

class JobMonitorTest : public ::testing::Test {
 protected:
  JobMonitorTest() {
    job.data = SamplePdf();
    agent.SetAnswer(billingExistsApi, Answer::Status(404));
    agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
    agent.OnRequest([this](const ReceivedRequest& request) {
      if (request.path == cupsJobApi) backupSeen = FileSnapshot::Of(BackupPath(job.jobId));
    });
  }

  ProcessResult RunFilter() const { return ZrkTest::Run(job.Spec()); }

  std::size_t CallsTo(const char* path) const { return agent.RequestsTo(path).size(); }

  FilterJob job;
  AgentStandIn agent;
  // What the backup looked like while the service was deciding.
  FileSnapshot backupSeen;
};

TEST_F(JobMonitorTest, JobThatGoesOnIsReportedWithItsBackupAndPassedThrough) {
  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  ASSERT_EQ(CallsTo(billingExistsApi), 1u);
  EXPECT_EQ(agent.RequestTo(billingExistsApi, 0).target, std::string(billingExistsApi) + "?jobId=42");
  ASSERT_EQ(CallsTo(cupsJobApi), 1u);
  EXPECT_EQ(agent.RequestTo(cupsJobApi, 0).body,
            "{\"JobId\":\"42\",\"UserName\":\"alice\",\"JobTitle\":\"Report\",\"PrinterName\":\"Office\","
            "\"Copies\":\"1\",\"AdditionalOptions\":\"media=A4\",\"MonoPages\":\"0\",\"ColorPages\":\"0\","
            "\"Quality\":\"0\",\"PageWidth\":\"0\",\"PageHeight\":\"0\","
            "\"CupsPdfPath\":\"\\/var\\/spool\\/cups\\/tmp\\/tmp-zrk-job-42\"}\n");
  EXPECT_TRUE(backupSeen.Exists());
  EXPECT_EQ(backupSeen.mode, 0660u) << "under the scheduler's umask 077";
  EXPECT_EQ(backupSeen.content, job.data);
  EXPECT_FALSE(Exists(BackupPath("42"))) << "the backup is removed before the job goes on";
  EXPECT_THAT(result.errors, HasSubstr(DebugLine(result.pid, " Starting zrk-filter")));
  EXPECT_THAT(result.errors, HasSubstr(DebugLine(result.pid, " CupsJob status: 200")));
  EXPECT_THAT(result.errors, Not(HasSubstr("[ZRK][error]")));
}

// The jobs that are not the agent's to hold: each decided by its own step, with its own line,
// before anything is asked that is not needed.
struct PassThroughCase : Row {
  const char* options;
  const char* deviceUri;
  bool pdf;
  int billingStatus;
  const char* line;
  std::size_t billingCalls;
};

class PassThroughTest : public JobMonitorTest, public ::testing::WithParamInterface<PassThroughCase> {};

TEST_P(PassThroughTest, JobPassesUnchangedWithItsLine) {
  const PassThroughCase& row = GetParam();
  job.options = row.options;
  job.deviceUri = row.deviceUri;
  if (!row.pdf) job.data = "%!PS-Adobe-3.0\n%%Title: not a PDF %pdf- %PDF\n";
  agent.SetAnswer(billingExistsApi, Answer::Status(row.billingStatus));

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_THAT(result.errors, HasSubstr(DebugLine(result.pid, row.line)));
  EXPECT_EQ(CallsTo(billingExistsApi), row.billingCalls);
  EXPECT_EQ(CallsTo(cupsJobApi), 0u);
  EXPECT_FALSE(Exists(BackupPath(job.jobId)));
}

INSTANTIATE_TEST_SUITE_P(
    NotTheAgents, PassThroughTest,
    ::testing::Values(PassThroughCase{"TagInOtherCase", "media=A4 Zrk-Already-Processed=true", "zrk://office", true,
                                      404, " Already processed on the client side", 0},
                      PassThroughCase{"TagInsideAWord", "xzrk-already-processedx", "zrk://office", true, 404,
                                      " Already processed on the client side", 0},
                      PassThroughCase{"TagBeatsForeignPrinter", "zrk-already-processed", "ipp://printer", true, 404,
                                      " Already processed on the client side", 0},
                      PassThroughCase{"ForeignPrinter", "media=A4", "ipp://printer/queue", true, 404,
                                      " Not a zrk:// printer, ignoring", 0},
                      PassThroughCase{"UriIsCaseSensitive", "", "ZRK://office", true, 404,
                                      " Not a zrk:// printer, ignoring", 0},
                      PassThroughCase{"NoDeviceUri", "", "", true, 404, " Not a zrk:// printer, ignoring", 0},
                      PassThroughCase{"NotAPdf", "media=A4", "zrk://office", false, 404, " Not a PDF, ignoring", 0},
                      PassThroughCase{"KnownJob", "", "socket://10.0.0.5/zrk://queue", true, 200,
                                      " Job is alredy being processed by ZRK Print Agent, ignoring", 1}),
    ZrkTest::RowName());

// Failures on the way let the job pass unchanged; the service is told nothing more.
struct FailureCase : Row {
  const char* copies;
  bool printerSet;
  bool serviceUp;
  const char* reason;
  std::size_t billingCalls;
};

class FailureTest : public JobMonitorTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, JobPassesWithTheFailureLogged) {
  const FailureCase& row = GetParam();
  job.copies = row.copies;
  if (!row.printerSet) job.printer = "";
  if (!row.serviceUp) agent.Stop();

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_THAT(result.errors, HasSubstr(ErrorLine(result.pid, std::string(" Failed to process job. ") + row.reason)));
  EXPECT_EQ(CallsTo(billingExistsApi), row.billingCalls);
  EXPECT_EQ(CallsTo(cupsJobApi), 0u);
  EXPECT_FALSE(Exists(BackupPath(job.jobId)));
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTest,
                         ::testing::Values(FailureCase{"ServiceDown", "1", true, false, "BillingExists error: 2", 0},
                                           FailureCase{"CopiesNotANumber", "abc", true, true, "stoi", 1},
                                           FailureCase{"CopiesTooLarge", "2147483648", true, true, "stoi", 1},
                                           FailureCase{"PrinterUnset", "abc", false, true,
                                                       "basic_string::_M_construct null not valid", 1}),
                         ZrkTest::RowName());

TEST_F(JobMonitorTest, ServiceDownWhileReportingLetsTheJobGoOn) {
  agent.SetAnswer(cupsJobApi, Answer::CloseConnection());

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_THAT(result.errors, HasSubstr(ErrorLine(result.pid, " CupsJob error: 4")));
  EXPECT_TRUE(backupSeen.Exists());
  EXPECT_FALSE(Exists(BackupPath(job.jobId)));
}

TEST_F(JobMonitorTest, HeldBackJobIsNotPassedOnAndFailsAfterTheWait) {
  agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":true})"));
  const auto start = std::chrono::steady_clock::now();

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_GE(std::chrono::steady_clock::now() - start, Documented::holdBackWait);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_THAT(result.errors, HasSubstr(DebugLine(result.pid, " Job canceled. Waiting for sigkill/sigterm signal")));
  EXPECT_EQ(Permissions(BackupPath(job.jobId)), 0660u);
  EXPECT_EQ(ReadFile(BackupPath(job.jobId)), job.data) << "the backup stays for the service";
}

// Texts outside ASCII, valid UTF-8 or not, reach the service byte for byte whatever locale the
// filter runs in: the record keeps them and the job document does not escape them.
TEST_F(JobMonitorTest, TextsOutsideAsciiReachTheServiceUnchanged) {
  job.title = "R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xFF\x80\x7F";
  job.user = "j\xC3\xBCrgen";
  job.printer = "B\xC3\xBCro";
  job.extraEnvironment = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  const std::string body = agent.RequestTo(cupsJobApi).body;
  EXPECT_THAT(body, HasSubstr("\"UserName\":\"j\xC3\xBCrgen\""));
  EXPECT_THAT(body, HasSubstr("\"JobTitle\":\"R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xFF\x80\x7F\""));
  EXPECT_THAT(body, HasSubstr("\"PrinterName\":\"B\xC3\xBCro\""));
}

// Reads the descriptor until the text has come, or the end, or the timeout.
std::string ReadUntil(int fd, const std::string& text, std::chrono::milliseconds timeout) {
  std::string read;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char block[4096];
  while (read.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t count = ::read(fd, block, sizeof block);
    if (count <= 0) break;
    read.append(block, static_cast<std::size_t>(count));
  }
  return read;
}

// The scheduler makes "Filter failed" the job's status when it sees the filter end before it has
// read the filter's error line. So a held-back job that nobody cancels ends only once the reader
// of its standard error has taken the line that says why (or after a short while).
TEST_F(JobMonitorTest, HeldBackJobEndsOnlyOnceItsLastLineIsRead) {
  agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":true})"));
  Pipe errors;
  ProcessSpec spec = job.Spec();
  spec.errorFd = errors.write;
  Child child(spec);
  errors.CloseWrite();

  std::string told = ReadUntil(errors.read, "Waiting for sigkill/sigterm signal", 30s);
  std::this_thread::sleep_for(Documented::holdBackWait + 500ms);  // the wait is over; its last line waits to be read
  EXPECT_TRUE(IsRunning(child.Pid())) << "the filter ended before its last line was read";
  told += ReadUntil(errors.read, "until CUPS starts again\n", 5s);
  const ProcessResult result = child.Wait();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(told, EndsWith(CupsErrorLine("Job 42 on Office stops: it was held back and nobody cancelled it within " +
                                           Documented::SecondsText(Documented::holdBackWait) +
                                           "; its backup stays at " + BackupPath("42") + " until CUPS starts again")));
}

TEST_F(JobMonitorTest, BackupOfAJobOfSeveralChunksHoldsEveryByte) {
  job.data = SamplePdf();
  job.data.resize(chunkSize + 1000, 'x');  // a full chunk, part of another, and the closing one

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.output == job.data) << "output differs from the job data";
  EXPECT_TRUE(backupSeen.content == job.data) << "backup differs from the job data";
}

TEST_F(JobMonitorTest, JobFromANamedFileIsBackedUpAndPassedThrough) {
  const std::string input = ScratchFolder() + "/d00042-001";
  WriteFile(input, job.data);
  job.inputFile = input;
  const std::string expected = job.data;
  job.data = "this is standard input, not the job";

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(backupSeen.content, expected);
}

// What stands at the backup's path, or a job id that cannot name one: the job is still reported,
// with an empty path, and passes; nothing outside the spool folder is touched. The spool folder
// that cannot take the backup is the spool fault matrix's (tests/faults), the scheduler's stop
// during the wait the service fault matrix's.
TEST_F(JobMonitorTest, PlantedSymbolicLinkIsNotFollowed) {
  const std::string target = ScratchFolder() + "/victim";
  WriteFile(target, "precious");
  ASSERT_EQ(symlink(target.c_str(), BackupPath("42").c_str()), 0);

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.output, job.data);
  EXPECT_THAT(result.errors,
              HasSubstr(ErrorLine(result.pid, " Failed to open file /var/spool/cups/tmp/tmp-zrk-job-42")));
  EXPECT_EQ(ReadFile(target), "precious");
  EXPECT_THAT(agent.RequestTo(cupsJobApi, 0).body, HasSubstr("\"CupsPdfPath\":\"\"}"));
  EXPECT_TRUE(Exists(BackupPath("42"))) << "the link is left alone, not removed";
}

TEST_F(JobMonitorTest, JobIdWithASlashMakesNoFileAnywhere) {
  job.jobId = "../../../etc/cups/x";

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.output, job.data);
  EXPECT_THAT(result.errors, HasSubstr("[ZRK][error] " + std::to_string(result.pid) + " Error making PDF backup: "));
  EXPECT_FALSE(Exists("/etc/cups/x"));
  EXPECT_THAT(agent.RequestTo(cupsJobApi, 0).body, HasSubstr("\"CupsPdfPath\":\"\"}"));
}

TEST_F(JobMonitorTest, ExistingLongerBackupIsReplaced) {
  WriteFile(BackupPath("42"), std::string(100000, 'o'), 0644);

  RunFilter();

  EXPECT_EQ(backupSeen.content, job.data);
  EXPECT_EQ(backupSeen.mode, 0660u);
}

}  // namespace
