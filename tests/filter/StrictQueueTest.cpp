// A queue of the strict accounting model, the cases that take no real pauses: every run of the
// filter is reported with its own backup and an id of its own, whatever the service knows of the
// job and whatever its options say; what is not a PDF by the scheduler's own rule, a queue that does
// not send its jobs to the agent, and a run that cannot be reported stop unprinted.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FileSnapshot.h"
#include "LogLines.h"
#include "RowName.h"
#include "RunTrace.h"
#include "StrictQueueRun.h"

using namespace ZrkTest;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Whatever the service knows of the job, and whatever tag the options carry, the run is reported
// and prints only as the report's answer says.
struct KnownOrTaggedCase : Row {
  const char* options;
  int billingStatus;
  bool tagged;
};

class KnownOrTaggedTest : public StrictQueueTest, public ::testing::WithParamInterface<KnownOrTaggedCase> {};

TEST_P(KnownOrTaggedTest, RunIsReportedWithItsOwnBackupAndPrintsOnlyAsTheAnswerSays) {
  job.options = GetParam().options;
  agent->SetAnswer(billingExistsApi, Answer::Status(GetParam().billingStatus));
  std::optional<FileSnapshot> backup;
  agent->OnRequest([&](const ReceivedRequest& request) {
    if (request.path == cupsJobApi) backup = FileSnapshot::Of(DocumentMember(request.body, "CupsPdfPath"));
  });

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_EQ(CallsTo(billingExistsApi), 1u) << "asked once, only to learn that the service answers";
  ASSERT_EQ(CallsTo(cupsJobApi), 1u) << "reported, known to the service or not";
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(backup->content, job.data) << "the backup holds exactly what prints";
  EXPECT_TRUE(IsRunId(Reported("RunId"))) << Reported("RunId");
  EXPECT_EQ(Reported("FileType"), "document");
  EXPECT_EQ(Reported("Attempt"), "1");
  EXPECT_FALSE(Exists(BackupPath(job.jobId)));
  EXPECT_EQ(result.errors.find("Marked as already processed, which a strict queue does not trust") != std::string::npos,
            GetParam().tagged);
}

INSTANTIATE_TEST_SUITE_P(Runs, KnownOrTaggedTest,
                         ::testing::Values(KnownOrTaggedCase{"KnownToTheService", "media=A4", 200, false},
                                           KnownOrTaggedCase{"NotKnownToTheService", "media=A4", 404, false},
                                           KnownOrTaggedCase{"TaggedAndKnown", "zrk-already-processed=1", 200, true},
                                           KnownOrTaggedCase{"TaggedAndNotKnown", "zrk-already-processed", 404, true},
                                           KnownOrTaggedCase{"TaggedInAnotherCase",
                                                             "media=A4 ZRK-ALREADY-PROCESSED=true", 200, true}),
                         RowName());

// The scheduler runs the filter once for each document and each banner of a job, and again for
// each when the job is restarted, always with the job's id: each run is a report of its own, which
// says what it prints.
TEST_F(StrictQueueTest, EveryRunOfAJobIsAReportOfItsOwn) {
  struct Run {
    const char* fileType;
    std::string data;
  };
  const std::vector<Run> runs = {
      {"job-sheet", SamplePdf("start banner")}, {"document", SamplePdf("first")}, {"document", SamplePdf("first")}};
  for (const Run& run : runs) {
    job.extraEnvironment = {"PPD=" + std::string(ZRK_STRICT_PPD_PATH), std::string("CUPS_FILETYPE=") + run.fileType};
    job.data = run.data;
    const ProcessResult result = RunFilter();
    const RunTrace traced(result);
    EXPECT_EQ(result.output, run.data);
  }

  ASSERT_EQ(CallsTo(cupsJobApi), runs.size());
  for (std::size_t index = 0; index < runs.size(); ++index) {
    EXPECT_EQ(Reported("JobId", index), job.jobId);
    EXPECT_EQ(Reported("FileType", index), runs[index].fileType);
    EXPECT_EQ(Reported("Attempt", index), "1");
    for (std::size_t other = 0; other < index; ++other) {
      EXPECT_NE(Reported("RunId", index), Reported("RunId", other)) << "the same bytes again are a new run";
    }
  }
}

// A strict queue takes for a PDF only what the scheduler types as application/pdf: the marker at the
// very start, after line ends only. Anything else stops unprinted, unasked.
struct NotAPdfCase : Row {
  std::string data;
};

class NotAPdfTest : public StrictQueueTest, public ::testing::WithParamInterface<NotAPdfCase> {};

TEST_P(NotAPdfTest, StopsUnprintedWithOneLine) {
  job.data = GetParam().data;

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1) << "the job stops as a failed filter's";
  EXPECT_THAT(result.output, IsEmpty()) << "nothing reaches the printer";
  EXPECT_THAT(agent->Requests(), IsEmpty()) << "no document to account for";
  EXPECT_THAT(result.errors,
              HasSubstr(CupsErrorLine(job.Name() +
                                      " stops unprinted: its queue accounts strictly and its data is not a PDF, which "
                                      "the print agent cannot account for; print the document as a PDF file, not as "
                                      "raw data (lp -o raw)")));
  EXPECT_EQ(Count(result.errors, "ERROR: "), 1u);
}

INSTANTIATE_TEST_SUITE_P(Data, NotAPdfTest,
                         ::testing::Values(NotAPdfCase{"RawPcl",
                                                       "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1b"
                                                       "E raw PCL job"},
                                           NotAPdfCase{"PostScriptWithAMarkerOnItsSecondLine",
                                                       "%!PS-Adobe-3.0\n%PDF-1.4\n/Helvetica findfont"},
                                           NotAPdfCase{"PjlInFrontOfAPdf", "\x1b%-12345X@PJL ENTER LANGUAGE=PDF\r\n" +
                                                                               SamplePdf("behind PJL")},
                                           NotAPdfCase{"BlankInFrontOfTheMarker", " " + SamplePdf("after a blank")}),
                         RowName());

// Line ends before the marker are what the scheduler lets stand before a PDF: such a PDF prints.
TEST_F(StrictQueueTest, PdfAfterLineEndsIsReported) {
  job.data = "\r\n\n" + SamplePdf("after line ends");

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_EQ(CallsTo(cupsJobApi), 1u);
}

// A queue of the strict model whose jobs do not go to the agent's printer prints nothing: each job
// stops, with the command that makes the queue the agent's.
TEST_F(StrictQueueTest, QueueWithoutTheAgentsUriStopsEveryJobWithTheCommandThatFixesIt) {
  job.deviceUri = "socket://10.0.0.5:9100";

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_THAT(agent->Requests(), IsEmpty());
  EXPECT_THAT(result.errors,
              HasSubstr(CupsErrorLine(job.Name() +
                                      " stops unprinted: its queue accounts strictly, but its device URI does not "
                                      "send jobs to the print agent (it holds no zrk://); make the queue send them "
                                      "there, for example: lpadmin -p Office -v zrk://office")));
  EXPECT_THAT(result.errors, Not(HasSubstr("10.0.0.5"))) << "a device URI may hold a password";
}

// A run that cannot be reported does not print unreported: its record or its backup missing, it
// stops, and says why.
struct UnreportableCase : Row {
  std::string copies;
  bool withSpoolFolder;
  std::string cause;
};

class UnreportableTest : public StrictQueueTest, public ::testing::WithParamInterface<UnreportableCase> {};

TEST_P(UnreportableTest, StopsUnprintedAndSaysWhy) {
  job.copies = GetParam().copies;
  if (!GetParam().withSpoolFolder) {
    ASSERT_EQ(system("rm -rf /var/spool/cups/tmp"), 0);
  }

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_EQ(CallsTo(cupsJobApi), 0u);
  EXPECT_THAT(result.errors,
              HasSubstr(CupsErrorLine(job.Name() +
                                      " stops unprinted: its queue accounts strictly and the job cannot be reported: " +
                                      GetParam().cause)));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UnreportableTest,
    ::testing::Values(UnreportableCase{"CopiesNotANumber", "many", true, "the copies argument many is not a number"},
                      UnreportableCase{
                          "NoSpoolFolder", "1", false,
                          "it has no backup: /var/spool/cups/tmp/tmp-zrk-job-42 cannot be created: No such "
                          "file or directory"}),
    RowName());

// The queue's choice as its PPD holds it, however the PPD is written; a PPD that cannot be read is
// taken as strict, told once. Data that is not a PDF tells the two apart: a strict queue stops it,
// an open one passes it on.
struct PpdCase : Row {
  std::string ppd;  // empty: a PPD named that is not there
  bool strict;
};

class QueueChoiceTest : public StrictQueueTest, public ::testing::WithParamInterface<PpdCase> {};

TEST_P(QueueChoiceTest, IsReadFromThePpdAsItIsWritten) {
  const std::string ppd = ScratchFolder() + "/Office.ppd";
  if (!GetParam().ppd.empty()) WriteFile(ppd, GetParam().ppd);
  job.extraEnvironment = {"PPD=" + ppd};
  job.data = "not a PDF";

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, GetParam().strict ? 1 : 0);
  EXPECT_EQ(result.output, GetParam().strict ? "" : job.data);
  if (GetParam().ppd.empty()) {
    EXPECT_THAT(result.errors, HasSubstr(CupsWarningLine(job.Name() +
                                                         " is handled as a job of a strict queue: the PPD of its "
                                                         "queue, " +
                                                         ppd + ", cannot be read: No such file or directory")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ppds, QueueChoiceTest,
    ::testing::Values(PpdCase{"AsShipped", "*PPD-Adobe: \"4.3\"\n*zrkAccounting: strict\n", true},
                      PpdCase{"Quoted", "*PPD-Adobe: \"4.3\"\n*zrkAccounting: \"strict\"\n", true},
                      PpdCase{"WithCrLfLineEnds", "*PPD-Adobe: \"4.3\"\r\n*zrkAccounting: strict\r\n*End\r\n", true},
                      PpdCase{"WithTabsAround", "*PPD-Adobe: \"4.3\"\n*zrkAccounting:\tstrict\t\n", true},
                      PpdCase{"Unreadable", "", true},
                      PpdCase{"Open", "*PPD-Adobe: \"4.3\"\n*zrkAccounting: open\n", false},
                      PpdCase{"WithoutTheKeyword", "*PPD-Adobe: \"4.3\"\n*% zrkAccounting: strict\n", false}),
    RowName());

// However short the scheduler's MaxJobTime, the service is asked and may answer within what is left.
struct ShortTimeCase : Row {
  const char* maxJobTime;
};

class ShortJobTimeTest : public StrictQueueTest, public ::testing::WithParamInterface<ShortTimeCase> {};

TEST_P(ShortJobTimeTest, StillLetsTheServiceDecide) {
  SetMaxJobTime(GetParam().maxJobTime);

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_EQ(CallsTo(cupsJobApi), 1u);
}

INSTANTIATE_TEST_SUITE_P(Limits, ShortJobTimeTest,
                         ::testing::Values(ShortTimeCase{"OneSecond", "1"}, ShortTimeCase{"TwoSeconds", "2"},
                                           ShortTimeCase{"FourSeconds", "4"}),
                         RowName());

// MaxJobTime 0 (or off) lets a job be processing for ever: a job whose service is down waits, and
// does not stop for its time.
struct NoLimitCase : Row {
  const char* maxJobTime;
};

class NoJobTimeTest : public StrictQueueTest, public ::testing::WithParamInterface<NoLimitCase> {};

TEST_P(NoJobTimeTest, LetsTheJobWaitForAsLongAsItTakes) {
  SetMaxJobTime(GetParam().maxJobTime);
  agent.reset();
  Child filter(job.Spec());
  ASSERT_TRUE(filter.WaitForErrors("waits since", std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  filter.Signal(SIGTERM);
  const ProcessResult result = filter.Wait(std::chrono::seconds(5));
  const RunTrace traced(result);

  EXPECT_EQ(result.signal, SIGTERM) << "still waiting";
  EXPECT_THAT(result.errors, Not(HasSubstr("stops unprinted")));
}

INSTANTIATE_TEST_SUITE_P(Limits, NoJobTimeTest, ::testing::Values(NoLimitCase{"Zero", "0"}, NoLimitCase{"Off", "off"}),
                         RowName());

// A service that takes the connection and never answers is given up within the job's own time,
// not the exchange's timeout: the job stops before the scheduler would cancel it, and says why.
class SilentServiceTest : public StrictQueueTest, public ::testing::WithParamInterface<ShortTimeCase> {};

TEST_P(SilentServiceTest, IsGivenUpWithinAShortJobTime) {
  SetMaxJobTime(GetParam().maxJobTime);
  agent->SetAnswer(billingExistsApi, Answer::Silence());
  const auto started = std::chrono::steady_clock::now();

  const ProcessResult result = RunFilter(std::chrono::seconds(40));
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_THAT(result.output, IsEmpty());
  EXPECT_THAT(result.errors, ContainsRegex("ERROR: Job 42 on Office stops unprinted after waiting [0-9]+ s .*; the "
                                           "service could not be asked: the print agent service at 127.0.0.1:56564 "
                                           "did not answer within 1 s\n"));
}

INSTANTIATE_TEST_SUITE_P(Limits, SilentServiceTest,
                         ::testing::Values(ShortTimeCase{"OneSecond", "1"}, ShortTimeCase{"TwoSeconds", "2"}),
                         RowName());

// The scheduler's configuration that cannot be read is told as the wait begins: the job waits as
// long as the scheduler's default allows.
TEST_F(StrictQueueTest, UnreadableSchedulerConfigurationIsToldAsTheWaitBegins) {
  ASSERT_EQ(mkdir("/etc/cups/cupsd.conf", 0755), 0);
  agent.reset();
  Child filter(job.Spec());
  ASSERT_TRUE(filter.WaitForErrors("waits at most", std::chrono::seconds(10)));
  filter.Signal(SIGTERM);
  const ProcessResult result = filter.Wait(std::chrono::seconds(5));
  const RunTrace traced(result);

  EXPECT_THAT(result.errors, HasSubstr(CupsWarningLine(
                                 "Job 42 on Office waits at most as long as the default MaxJobTime of CUPS (10800 "
                                 "s; /etc/cups/cupsd.conf cannot be read: Is a directory) allows")));
}

// The other two models stay open: during an outage their jobs print, unreported, as always, and
// their reports are the job document alone.
struct OpenModelCase : Row {
  std::string ppd;
};

class OpenModelTest : public StrictQueueTest, public ::testing::WithParamInterface<OpenModelCase> {};

TEST_P(OpenModelTest, PrintsUnreportedDuringAnOutage) {
  job.extraEnvironment = {"PPD=" + GetParam().ppd};
  agent.reset();

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, job.data);
  EXPECT_THAT(result.errors,
              HasSubstr(CupsWarningLine(job.Name() + " is printed without being reported: the print agent service "
                                                     "at 127.0.0.1:56564 refused the connection")));
  EXPECT_THAT(result.errors, Not(HasSubstr("waits")));
}

TEST_P(OpenModelTest, ReportsTheJobDocumentAlone) {
  job.extraEnvironment = {"PPD=" + GetParam().ppd, "CUPS_FILETYPE=job-sheet"};

  const ProcessResult result = RunFilter();
  const RunTrace traced(result);

  EXPECT_EQ(result.output, job.data);
  ASSERT_EQ(CallsTo(cupsJobApi), 1u);
  EXPECT_THAT(agent->RequestTo(cupsJobApi).body,
              ::testing::EndsWith(R"("CupsPdfPath":"\/var\/spool\/cups\/tmp\/tmp-zrk-job-42"})"
                                  "\n"));
}

INSTANTIATE_TEST_SUITE_P(Models, OpenModelTest,
                         ::testing::Values(OpenModelCase{"Shipped",
                                                         std::string(ZRK_SOURCE_DIR) + "/filter/zrk-print-agent.ppd"},
                                           OpenModelCase{"RawJobsReportedToo", ZRK_RAW_JOBS_PPD_PATH}),
                         RowName());

}  // namespace
