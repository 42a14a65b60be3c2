// What the administrator is told, in CUPS's terms, on every road of the real zrk-filter's job
// monitor: for each failure, exactly the lines with CUPS's prefixes ("ERROR:", "WARNING:",
// "STATE:") that the filter writes besides its own, each saying what happened, to which job and
// what became of it; on every road that went well, none but the "INFO:" lines that say what a
// reported job waits for (the decision, the end of a hold-back). The refused runs of the frame
// (arguments, intake) are told in FilterFrameTest and NamedInputFaultTest, each answer of a
// misbehaving service in ServiceFaultTest, each change report of the notifier in the notifier's
// tests; the same lines as CUPS shows them, under a real scheduler, in the end-to-end tests.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "AgentStandIn.h"
#include "DocumentedNumbers.h"
#include "Files.h"
#include "FilterJob.h"
#include "LogLines.h"
#include "ProductConstants.h"
#include "RandomJobData.h"
#include "RawService.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SamplePdf.h"
#include "SelectedLocale.h"
#include "SpoolFolder.h"
#include "Strace.h"
#include "TextMatchers.h"

using namespace ZrkTest;
using namespace std::chrono_literals;

namespace {

const std::string backup = BackupPath("42");
const std::string alert = "zrk-service-unreachable-warning";
const std::string waiting = "INFO: Job 42 on Office is waiting for the print agent to decide";
const std::string heldBack = "INFO: Job 42 on Office is held back by the print agent";
const std::string unreadable = "the print agent service at 127.0.0.1:56564 sent an answer that cannot be read: ";
const std::string notCancelled = "ERROR: Job 42 on Office stops: it was held back and nobody cancelled it within " +
                                 Documented::SecondsText(Documented::holdBackWait);
// A status line beyond the line bound.
const std::string longStatusLine = "HTTP/1.1 200 " + std::string(Documented::answerLineLimit, 'x') + "\r\n";

// One run of the filter as a road sets it up: the job, the service (the stand-in, a raw one or
// none), and what happens around the run.
struct RoadRun {
  FilterJob job;
  std::optional<AgentStandIn> agent;
  std::vector<RawService::Action> raw;   // a raw service with this script instead of the stand-in
  std::vector<std::string> strace;       // the run under strace with these options
  bool stopWhenHeld = false;             // the scheduler stops the job during its wait
  bool nextFilterGone = false;           // the reader of standard output goes away at once
  std::optional<SelectedLocale> locale;  // the locale of the run's environment

  // The run in a German locale, where the system's error texts are translated.
  void InGerman() {
    locale.emplace("de_DE.UTF-8", SelectedLocale::For::CLibrary);
    EXPECT_TRUE(locale->Selected()) << "no de_DE.UTF-8 locale: " << locale->WhyNot();
    const std::vector<std::string> environment = locale->Environment();
    job.extraEnvironment.insert(job.extraEnvironment.end(), environment.begin(), environment.end());
  }

  // The stand-in, as a service that does not know the job and lets it go on.
  AgentStandIn& Agent() {
    if (!agent) {
      agent.emplace();
      agent->SetAnswer(billingExistsApi, Answer::Status(404));
      agent->SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
    }
    return *agent;
  }
};

struct Road : Row {
  void (*arrange)(RoadRun&);
  std::vector<std::string> told;  // the lines with CUPS's prefixes, without their line feeds
  int exitStatus;                 // -1: ended by the scheduler's signal
};

void ServiceUp(RoadRun& run) { run.Agent(); }
void ServiceDown(RoadRun&) {}
void MakeReadOnly(const char* folder) {
  EXPECT_EQ(mount(folder, folder, nullptr, MS_BIND, nullptr), 0);
  EXPECT_EQ(mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
}

const Road roads[] = {
    // --- The service ---------------------------------------------------------------------
    {"ServiceDown",
     ServiceDown,
     {"WARNING: Job 42 on Office is printed without being reported: the print agent service at 127.0.0.1:56564 "
      "refused the connection",
      "STATE: +" + alert},
     0},
    // A line break in what the line names would end it early, and the rest would be read as a
    // line of its own: a job id could forge the queue's state.
    {"JobIdWithALineBreak",
     [](RoadRun& run) { run.job.jobId = "42\nSTATE: +forged-warning"; },
     {"WARNING: Job 42 STATE: +forged-warning on Office is printed without being reported: the print agent "
      "service at 127.0.0.1:56564 refused the connection",
      "STATE: +" + alert},
     0},
    {"ServiceDownOnAQueueWithTheAlert",
     [](RoadRun& run) { run.job.extraEnvironment = {"PRINTER_STATE_REASONS=" + alert}; },
     {"WARNING: Job 42 on Office is printed without being reported: the print agent service at 127.0.0.1:56564 "
      "refused the connection",
      "STATE: +" + alert},
     0},
    {"ServiceGoneBeforeTheReport",
     [](RoadRun& run) { run.Agent().SetAnswer(cupsJobApi, Answer::CloseConnection()); },
     {waiting,
      "WARNING: Job 42 on Office is printed without a decision of the service: the print agent service at "
      "127.0.0.1:56564 closed the connection without answering",
      "STATE: +" + alert},
     0},
    {"KnownJobAnswerCannotBeRead",
     [](RoadRun& run) {
       run.raw = {RawService::Reply(longStatusLine + "Content-Length: 0\r\n\r\n"),
                  RawService::Reply("HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n{\"Cancel\":false}")};
     },
     {"WARNING: Job 42 on Office is reported as a job the service does not know yet: " + unreadable +
          Documented::lineBound,
      waiting},
     0},
    {"ReportAnswerWithoutADecision",
     [](RoadRun& run) {
       run.Agent().SetAnswer(cupsJobApi, Answer::Json(R"({"Result":{"Cancel":false}})"));
       run.stopWhenHeld = true;
     },
     {waiting,
      "ERROR: Job 42 on Office is held back: the print agent service at 127.0.0.1:56564 sent an answer that cannot "
      "be read: No such node (Cancel)",
      heldBack},
     -1},
    {"ReportAnswerBeyondItsBounds",
     [](RoadRun& run) {
       run.raw = {RawService::Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"),
                  RawService::Endless("HTTP/1.1 200 OK\r\n", "X-Note: a\r\n")};
       run.stopWhenHeld = true;
     },
     {waiting, "ERROR: Job 42 on Office is held back: " + unreadable + Documented::headerLinesBound, heldBack},
     -1},
    // The queue's alert goes with the first job that reaches the service again, and only then.
    {"ServiceBackOnAQueueWithTheAlert",
     [](RoadRun& run) {
       run.Agent();
       run.job.extraEnvironment = {"PRINTER_STATE_REASONS=media-low-warning," + alert};
     },
     {"STATE: -" + alert, waiting},
     0},
    {"ServiceBackWithAnAnswerThatCannotBeRead",
     [](RoadRun& run) {
       run.job.extraEnvironment = {"PRINTER_STATE_REASONS=" + alert};
       run.raw = {RawService::Reply(longStatusLine + "\r\n"),
                  RawService::Reply("HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n{\"Cancel\":false}")};
     },
     {"STATE: -" + alert,
      "WARNING: Job 42 on Office is reported as a job the service does not know yet: " + unreadable +
          Documented::lineBound,
      waiting},
     0},
    // --- The hold-back that nobody ends ---------------------------------------------------
    {"HeldBackAndNotCancelled",
     [](RoadRun& run) { run.Agent().SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":true})")); },
     {waiting, heldBack, notCancelled + "; its backup stays at " + backup + " until CUPS starts again"},
     1},
    {"HeldBackWithoutABackupAndNotCancelled",
     [](RoadRun& run) {
       run.Agent().SetAnswer(cupsJobApi, Answer::Status(403));
       EXPECT_EQ(rmdir(spoolTmpFolder), 0);
     },
     {"WARNING: Job 42 on Office is reported without a backup: " + backup +
          " cannot be created: No such file or directory",
      waiting, heldBack, notCancelled + "; it has no backup"},
     1},
    // --- The job record ------------------------------------------------------------------
    {"PrinterUnset",
     [](RoadRun& run) {
       run.Agent();
       run.job.printer = "";
     },
     {"WARNING: Job 42 is printed without being reported: the PRINTER environment variable is not set"},
     0},
    {"CopiesNotANumber",
     [](RoadRun& run) {
       run.Agent();
       run.job.copies = "two";
     },
     {"WARNING: Job 42 on Office is printed without being reported: the copies argument two is not a number"},
     0},
    {"CopiesEmpty",
     [](RoadRun& run) {
       run.Agent();
       run.job.copies = "";
     },
     {"WARNING: Job 42 on Office is printed without being reported: the copies argument is empty"},
     0},
    {"CopiesOutOfRange",
     [](RoadRun& run) {
       run.Agent();
       run.job.copies = "2147483648";
     },
     {"WARNING: Job 42 on Office is printed without being reported: the copies argument 2147483648 is out of "
      "range"},
     0},
    // Whatever the locale, the lines read as the manual pages quote them.
    {"ServiceResetInAGermanLocale",
     [](RoadRun& run) {
       run.InGerman();
       run.raw = {RawService::Reset()};
     },
     {"WARNING: Job 42 on Office is printed without being reported: the print agent service at 127.0.0.1:56564 "
      "broke off the connection: Connection reset by peer",
      "STATE: +" + alert},
     0},
    {"SpoolFolderMissingInAGermanLocale",
     [](RoadRun& run) {
       run.InGerman();
       run.Agent();
       EXPECT_EQ(rmdir(spoolTmpFolder), 0);
     },
     {"WARNING: Job 42 on Office is reported without a backup: " + backup +
          " cannot be created: No such file or directory",
      waiting},
     0},
    // --- The backup ----------------------------------------------------------------------
    {"SpoolFolderMissing",
     [](RoadRun& run) {
       run.Agent();
       EXPECT_EQ(rmdir(spoolTmpFolder), 0);
     },
     {"WARNING: Job 42 on Office is reported without a backup: " + backup +
          " cannot be created: No such file or directory",
      waiting},
     0},
    {"SpoolFolderReadOnly",
     [](RoadRun& run) {
       run.Agent();
       MakeReadOnly(spoolTmpFolder);
     },
     {"WARNING: Job 42 on Office is reported without a backup: " + backup + " cannot be created: Read-only file system",
      waiting},
     0},
    {"SpoolFolderFull",
     [](RoadRun& run) {
       run.Agent();
       EXPECT_EQ(mount("zrk-full", spoolTmpFolder, "tmpfs", 0, "size=64k,mode=1777"), 0);
       run.job.data = SamplePdf() + RandomJobData(1 << 20);
     },
     {"WARNING: Job 42 on Office is reported without a backup: " + backup +
          " cannot be written: No space left on device",
      waiting},
     0},
    {"FilePlantedUnderTheBackupsName",
     [](RoadRun& run) {
       run.Agent();
       EXPECT_EQ(symlink("/etc/passwd", backup.c_str()), 0);
     },
     {"WARNING: Job 42 on Office is reported without a backup: " + backup +
          " cannot be created: a file of that name is already there and the filter did not make it",
      waiting},
     0},
    {"ModeCannotBeSet",
     [](RoadRun& run) {
       run.Agent();
       run.strace = {"-f", "-qq", "-e", "trace=fchmod", "-e", "inject=fchmod:error=EPERM"};
     },
     {"WARNING: Job 42 on Office is reported without a backup: the mode of " + backup +
          " cannot be set to 0660: Operation not permitted",
      waiting},
     0},
    {"JobIdThatCannotNameABackup",
     [](RoadRun& run) {
       run.Agent();
       run.job.jobId = "4/2";
     },
     {"WARNING: Job 4/2 on Office is reported without a backup: the job id 4/2 holds a slash and cannot name a "
      "backup file",
      "INFO: Job 4/2 on Office is waiting for the print agent to decide"},
     0},
    {"BackupCannotBeRemoved",
     [](RoadRun& run) {
       run.Agent().OnRequest([](const ReceivedRequest& request) {
         if (request.path == cupsJobApi) MakeReadOnly(spoolTmpFolder);
       });
     },
     {waiting,
      "WARNING: Job 42 on Office leaves its backup behind: " + backup + " cannot be removed: Read-only file system"},
     0},
    // The service may take the backup before it answers: a backup that is gone is no failure.
    {"BackupRemovedByTheServiceBeforeGoOn",
     [](RoadRun& run) {
       run.Agent().OnRequest([](const ReceivedRequest& request) {
         if (request.path != cupsJobApi) return;
         EXPECT_EQ(unlink(backup.c_str()), 0);
       });
     },
     {waiting},
     0},
    // --- The write-out -------------------------------------------------------------------
    {"NextFilterGone",
     [](RoadRun& run) {
       run.Agent();
       run.job.data = SamplePdf() + RandomJobData(1 << 20);
       run.nextFilterGone = true;
     },
     {waiting, "ERROR: Job 42 on Office stops: its data cannot be passed on to the next filter: Broken pipe"},
     1},
    // --- Roads that went well: nothing is told but what a reported job waits for ---------
    {"GoesOn", ServiceUp, {waiting}, 0},
    {"GoesOnOnAQueueWithOtherAlerts",
     [](RoadRun& run) {
       run.Agent();
       run.job.extraEnvironment = {"PRINTER_STATE_REASONS=media-low-warning,zrk-service-unreachable-warningx"};
     },
     {waiting},
     0},
    {"HeldBackAndCancelled",
     [](RoadRun& run) {
       run.Agent().SetAnswer(cupsJobApi, Answer::Status(500));
       run.stopWhenHeld = true;
     },
     {waiting, heldBack},
     -1},
    {"KnownJob", [](RoadRun& run) { run.Agent().SetAnswer(billingExistsApi, Answer::Status(200)); }, {}, 0},
    {"AnswersThatTakeTheirTime",
     [](RoadRun& run) {
       Answer known = Answer::Status(404);
       known.delay = 2s;
       Answer goOn = Answer::Json(R"({"Cancel":false})");
       goOn.delay = 2s;
       run.Agent().SetAnswer(billingExistsApi, known);
       run.Agent().SetAnswer(cupsJobApi, goOn);
     },
     {waiting},
     0},
    {"AlreadyProcessed", [](RoadRun& run) { run.job.options = "zrk-already-processed=true"; }, {}, 0},
    {"NotTheAgentsPrinter", [](RoadRun& run) { run.job.deviceUri = "ipp://printer/queue"; }, {}, 0},
    {"NotAPdf", [](RoadRun& run) { run.job.data = "%!PS-Adobe-3.0\n"; }, {}, 0},
};

class AdministratorLineTest : public ::testing::TestWithParam<Road> {};

TEST_P(AdministratorLineTest, TellsWhatBecameOfTheJob) {
  const Road& road = GetParam();
  RoadRun run;
  run.job.data = SamplePdf();
  road.arrange(run);
  std::optional<RawService> raw;
  if (!run.raw.empty()) raw.emplace(run.raw);
  ProcessSpec spec = run.job.Spec();
  spec.closeOutputAtOnce = run.nextFilterGone;
  if (!run.strace.empty()) spec = UnderStrace(spec, run.strace, ScratchFolder() + "/trace");

  Child child(spec);
  if (run.stopWhenHeld) {
    ASSERT_TRUE(child.WaitForErrors("Waiting for sigkill/sigterm signal", 30s));
    child.Signal(SIGTERM);
  }
  const ProcessResult result = child.Wait(60s);
  const RunTrace traced(result);

  std::vector<std::string> told;
  for (const std::string& line : road.told) told.push_back(line + "\n");
  EXPECT_THAT(CupsLines(result.errors), LinesAre(told));
  EXPECT_EQ(result.exitStatus, road.exitStatus);
  umount(spoolTmpFolder);
}

INSTANTIATE_TEST_SUITE_P(Roads, AdministratorLineTest, ::testing::ValuesIn(roads), ZrkTest::RowName());

}  // namespace
