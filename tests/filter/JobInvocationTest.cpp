// The job's invocation as the filter reads it once at its entry: the arguments and the
// environment, the name the administrator's lines give the job, and the job record built from it.
#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "ArgumentVector.h"

#include "common/CupsJob.h"
#include "filter/JobInvocation.h"

namespace {

using AgentUnix::JobInvocation;
using AgentUnix::sCupsJob;
using ZrkTest::ArgumentVector;

ArgumentVector SixArguments() { return ArgumentVector({"Office", "42", "alice", "Report", "2", "media=A4"}); }

// The variables the filter reads, set for one test and cleared after it.
class Environment {
 public:
  Environment() { Clear(); }
  ~Environment() { Clear(); }
  static void Set(const char* name, const char* value) { setenv(name, value, 1); }

 private:
  static void Clear() {
    for (const char* name : {"PRINTER", "DEVICE_URI", "PRINTER_STATE_REASONS"}) unsetenv(name);
  }
};

TEST(JobInvocation, ReadsTheArgumentVectorAndTheEnvironmentOnce) {
  Environment environment;
  Environment::Set("PRINTER", "Office");
  Environment::Set("DEVICE_URI", "zrk://office");
  Environment::Set("PRINTER_STATE_REASONS", "none");
  ArgumentVector argv = SixArguments();

  const JobInvocation job = JobInvocation::Read(argv.get());
  argv[1] = "99";
  argv[5] = "changed";
  Environment::Set("PRINTER", "Elsewhere");
  Environment::Set("DEVICE_URI", "ipp://elsewhere");
  const sCupsJob record = job.Record();

  EXPECT_EQ(job.jobId, "42");
  EXPECT_EQ(job.user, "alice");
  EXPECT_EQ(job.title, "Report");
  EXPECT_EQ(job.copies, "2");
  EXPECT_EQ(job.options, "media=A4");
  EXPECT_EQ(job.printer, "Office");
  EXPECT_EQ(job.deviceUri, "zrk://office");
  EXPECT_EQ(job.printerStateReasons, "none");
  EXPECT_EQ(job.inputFile, std::nullopt);
  EXPECT_EQ(job.name, "Job 42 on Office");
  // The record comes from what was read at the entry, each text in its own field.
  EXPECT_EQ(record.JobId, "42");
  EXPECT_EQ(record.UserName, "alice");
  EXPECT_EQ(record.JobTitle, "Report");
  EXPECT_EQ(record.AdditionalOptions, "media=A4");
  EXPECT_EQ(record.PrinterName, "Office");
  EXPECT_EQ(record.Copies, 2);
  EXPECT_EQ(record.CupsPdfPath, "");
}

TEST(JobInvocation, NamesTheInputFileOnlyWhenCupsDoes) {
  Environment environment;
  ArgumentVector seven({"Office", "42", "alice", "Report", "1", "", "/var/spool/cups/d00042-001"});
  EXPECT_EQ(JobInvocation::Read(seven.get()).inputFile, "/var/spool/cups/d00042-001");
  ArgumentVector six = SixArguments();
  EXPECT_EQ(JobInvocation::Read(six.get()).inputFile, std::nullopt);
}

// An unset queue is not an empty one: the record cannot be built, and the job is named alone.
TEST(JobInvocation, TellsAnUnsetQueueFromAnEmptyOne) {
  Environment environment;
  ArgumentVector argv = SixArguments();
  const JobInvocation unset = JobInvocation::Read(argv.get());
  EXPECT_EQ(unset.printer, std::nullopt);
  EXPECT_EQ(unset.name, "Job 42");
  EXPECT_EQ(unset.deviceUri, "");
  try {
    const sCupsJob record = unset.Record();
    ADD_FAILURE() << "a record without its queue";
  } catch (const AgentUnix::JobRecordFailure& failure) {
    EXPECT_EQ(failure.Cause(), "the PRINTER environment variable is not set");
    EXPECT_STREQ(failure.StandardText(), "basic_string::_M_construct null not valid");
  }

  Environment::Set("PRINTER", "");
  const JobInvocation empty = JobInvocation::Read(argv.get());
  EXPECT_EQ(empty.printer, "");
  EXPECT_EQ(empty.name, "Job 42");
  EXPECT_EQ(empty.Record().PrinterName, "");
}

}  // namespace
