// The verdicts of the check's parts that decide without the system: which subscriptions bring
// printer changes to the service, which names are backups and how backups are told, which
// process is the scheduler's, and the scheduler's share of the check's time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RowName.h"
#include "scheduler-client/LocalScheduler.h"

#include "check/AllChecks.h"
#include "check/FileAccess.h"
#include "check/LoginUsers.h"
#include "check/ProgramsCheck.h"
#include "check/SpoolCheck.h"
#include "check/SubscriptionCheck.h"

namespace {

using namespace AgentUnix;
using Check::Status;
using ::testing::HasSubstr;
using ZrkTest::Row;
using Subscription = SchedulerAnswers::Subscription;

// Hands made-up facts to the check's deciding functions and compares the status and wording they
// return with expected ones. Most tests are tables: a struct derived from Row holds a case's
// inputs and expected results, a TEST_P body makes one call with them, and the row's name becomes
// the test's name through RowName(). Job states, process texts, login.defs text and file modes are
// passed in as plain values, so those cases need no scheduler. ProgramModes differs: it creates a
// real file under /tmp and has to run as root. The backup tests stand outside the tables because
// they compare several findings from one call.
Subscription Notifier(std::vector<std::string> events, int lease = 0) {
  // A lease of 0 is the one the rows expect to be told as "never expires"; a row that passes 3600
  // expects a warning instead.
  return {7, "root", "zrk-notifier://", std::move(events), lease};
}

// Rows fill these fields by position after the row's name, so a field added or moved here shifts
// the values of each row below.
struct SubscriptionRow : Row {
  std::vector<Subscription> subscriptions;
  // Whether the subscriptions file still names the notifier. It matters in the row where the
  // scheduler reports no subscription: the status stays Critical, but the remedy becomes waiting
  // until the file has been rewritten.
  bool fileNamesNotifier;
  Status status;
  std::string found;   // a part of what was found
  std::string remedy;  // a part of the remedy; empty: none
};

class Subscriptions : public ::testing::TestWithParam<SubscriptionRow> {};

TEST_P(Subscriptions, AreJudgedByThePrinterChangesTheyBring) {
  const Check::Finding finding =
      SubscriptionCheck::ForSubscriptions(GetParam().subscriptions, GetParam().fileNamesNotifier);
  EXPECT_EQ(finding.status, GetParam().status) << finding.found;
  EXPECT_THAT(finding.found, HasSubstr(GetParam().found));
  // An empty remedy needs an exact comparison: HasSubstr of an empty string matches any text, so a
  // remedy given where none is due would pass unnoticed.
  if (GetParam().remedy.empty()) {
    EXPECT_EQ(finding.remedy, "");
  } else {
    EXPECT_THAT(finding.remedy, HasSubstr(GetParam().remedy));
  }
}

// A subscription of the scheduler's own kind that starts no notifier: events are pulled.
const Subscription pulled{3, "alice", "", {"job-completed"}, 0};
// One whose values the scheduler does not show to the user who asks.
const Subscription hidden{4, "", "", {}, 0};

// The events decide first: "all", "printer-changed" or the three kinds added, deleted and modified
// together are Ok, a part of the three is a Warning, and none of them is Critical, as with
// printer-state-changed alone. Full events still give a Warning when the lease ends or when two
// subscriptions start the notifier. A subscription with neither owner, recipient nor events counts
// as hidden and gives Unknown, while one that shows its owner and events but no recipient counts
// as not starting the notifier.
INSTANTIATE_TEST_SUITE_P(
    Rows, Subscriptions,
    ::testing::Values(
        SubscriptionRow{"AllEvents", {Notifier({"all"})}, false, Status::Ok, "for all events and never expires", ""},
        SubscriptionRow{"EveryPrinterChange",
                        {Notifier({"printer-changed"})},
                        false,
                        Status::Ok,
                        "for the events printer-changed and never expires",
                        ""},
        SubscriptionRow{"TheThreeTheNotifierTells",
                        {Notifier({"printer-added", "printer-deleted", "printer-modified"})},
                        false,
                        Status::Ok,
                        "never expires",
                        ""},
        SubscriptionRow{"JobEventsOnlyAreAsGoodAsNone",
                        {Notifier({"job-completed", "job-state-changed"})},
                        false,
                        Status::Critical,
                        "but only for the events job-completed, job-state-changed, so no printer change reaches",
                        "zrk-cancel-notifier-subscriptions"},
        SubscriptionRow{"PrinterStateOnlyIsAsGoodAsNone",
                        {Notifier({"printer-state-changed"})},
                        false,
                        Status::Critical,
                        "so no printer change reaches the service",
                        "RegisterZrkNotifier"},
        SubscriptionRow{"SomePrinterEvents",
                        {Notifier({"printer-added", "job-completed"})},
                        false,
                        Status::Warning,
                        "it is for the events printer-added, job-completed, not printer-deleted or printer-modified, "
                        "so changes of those kinds do not reach the service",
                        "RegisterZrkNotifier"},
        SubscriptionRow{"ALeaseThatEnds",
                        {Notifier({"all"}, 3600)},
                        false,
                        Status::Warning,
                        "its lease ends after 3600 s",
                        "RegisterZrkNotifier"},
        SubscriptionRow{"Two",
                        {Notifier({"all"}), Notifier({"all"})},
                        false,
                        Status::Warning,
                        "2 subscriptions start zrk-notifier",
                        "zrk-cancel-notifier-subscriptions"},
        SubscriptionRow{"None",
                        {},
                        false,
                        Status::Critical,
                        "no subscription starts zrk-notifier",
                        "as root: /usr/lib/zrk-print-agent/zrk-register-notifier"},
        // A subscription without a recipient is no hidden one: none starts the notifier.
        SubscriptionRow{"OnlyOneThatStartsNoNotifier",
                        {pulled},
                        false,
                        Status::Critical,
                        "no subscription starts zrk-notifier",
                        "as root: /usr/lib/zrk-print-agent/zrk-register-notifier"},
        SubscriptionRow{"NoneButTheFileStillNamesOne",
                        {},
                        true,
                        Status::Critical,
                        "though /etc/cups/subscriptions.conf still names one",
                        "wait until the scheduler has written /etc/cups/subscriptions.conf without it"},
        SubscriptionRow{"HiddenFromThisUser",
                        {hidden},
                        false,
                        Status::Unknown,
                        "1 subscription(s) whose recipient the scheduler does not show",
                        "them"},
        SubscriptionRow{"OwnerAsTheRequestClaimed",
                        {{7, "a) b", "zrk-notifier://", {"all"}, 0}},
                        false,
                        Status::Ok,
                        "subscription 7 requested by \"a) b\" starts zrk-notifier (zrk-notifier://)",
                        ""},
        SubscriptionRow{"WithoutOwner",
                        {{7, "", "zrk-notifier://x", {"all"}, 0}},
                        false,
                        Status::Ok,
                        "subscription 7 requested by an unnamed user starts zrk-notifier (zrk-notifier://x)",
                        ""}),
    ZrkTest::RowName());

struct NameRow : Row {
  std::string file;
  // No value means that the name is not that of a backup.
  std::optional<int> jobId;
};

class BackupNames : public ::testing::TestWithParam<NameRow> {};

TEST_P(BackupNames, AreThoseOfAJobIdCupsGives) { EXPECT_EQ(SpoolCheck::JobIdOf(GetParam().file), GetParam().jobId); }

// The upper bound is the largest 32-bit signed int: 2147483647 is still a job id, while 2147483648
// has as many digits and must be refused rather than wrap round. Counting digits alone would not
// tell the two apart. After the prefix only digits may follow, so "-7" and "7a" are no ids either.
INSTANTIATE_TEST_SUITE_P(Names, BackupNames,
                         ::testing::Values(NameRow{"OneDigit", "tmp-zrk-job-7", 7},
                                           NameRow{"NineDigits", "tmp-zrk-job-123456789", 123456789},
                                           NameRow{"TenDigits", "tmp-zrk-job-2147483647", 2147483647},
                                           NameRow{"BeyondAnyJobId", "tmp-zrk-job-2147483648", std::nullopt},
                                           NameRow{"ElevenDigits", "tmp-zrk-job-12345678901", std::nullopt},
                                           NameRow{"PrefixAlone", "tmp-zrk-job-", std::nullopt},
                                           NameRow{"NotDigits", "tmp-zrk-job-7a", std::nullopt},
                                           NameRow{"Signed", "tmp-zrk-job--7", std::nullopt},
                                           NameRow{"AnotherFile", "d00007-001", std::nullopt}),
                         ZrkTest::RowName());

std::vector<SpoolCheck::Backup> BackupsOf(const std::vector<int>& jobIds) {
  std::vector<SpoolCheck::Backup> backups;
  // The 1000 is the backup's time in seconds. The tests choose their "now" relative to it, so
  // changing it changes the ages they expect.
  for (const int id : jobIds) backups.push_back({id, "/var/spool/cups/tmp/tmp-zrk-job-" + std::to_string(id), 1000});
  return backups;
}

TEST(Backups, OfEndedJobsAreWarnedOfAbortedOnesToo) {
  // Completed, canceled and aborted jobs have ended and their backups are warned of; held and
  // stopped jobs may still print, so theirs are Ok.
  const std::map<int, ipp_jstate_t> states{{1, IPP_JSTATE_COMPLETED},
                                           {2, IPP_JSTATE_CANCELED},
                                           {3, IPP_JSTATE_ABORTED},
                                           {4, IPP_JSTATE_HELD},
                                           {5, IPP_JSTATE_STOPPED}};
  // Now is 1000 + 10800 = 11800, which makes each backup 10800 s old, the "3 h" in the texts
  // below.
  const Check::Findings findings = SpoolCheck::ForBackups(BackupsOf({1, 2, 3, 4, 5}), states, 1000 + 3 * 3600);
  // An assertion rather than an expectation, because the lines below index into the findings and
  // would read past the end of a shorter list.
  ASSERT_EQ(findings.size(), 5u);
  EXPECT_EQ(findings[0].status, Status::Warning);
  EXPECT_EQ(findings[1].status, Status::Warning);
  EXPECT_EQ(findings[2].status, Status::Warning);
  EXPECT_EQ(findings[2].found, "job 3 is aborted, the backup is 3 h old, and nothing removes it");
  EXPECT_EQ(findings[3].status, Status::Ok);
  EXPECT_EQ(findings[3].found, "job 4 is pending-held, the backup is 3 h old");
  EXPECT_EQ(findings[4].status, Status::Ok);
}

TEST(Backups, BeyondTheFirstFewAreCountedOnOneLine) {
  std::vector<int> ids;
  for (int id = 1; id <= 200; ++id) ids.push_back(id);
  // Job 2 lies among the first five, which get lines of their own, so it must not enter the
  // summary's counts; jobs 7 and 8 lie beyond them and must. If job 2 were counted too, the
  // summary would tell of 2 jobs still to print.
  const std::map<int, ipp_jstate_t> states{{2, IPP_JSTATE_HELD}, {7, IPP_JSTATE_COMPLETED}, {8, IPP_JSTATE_HELD}};
  const Check::Findings findings = SpoolCheck::ForBackups(BackupsOf(ids), states, 2000);
  // Five backups with a line each and one line for the rest.
  ASSERT_EQ(findings.size(), 6u);
  EXPECT_EQ(findings[4].name, "backup tmp-zrk-job-5");
  EXPECT_EQ(findings[5].name, "other backups");
  EXPECT_EQ(findings[5].status, Status::Warning);
  // 200 - 5 = 195 backups remain, of jobs 6 to 200. Job 7 has ended and job 8 is held, which
  // leaves 195 - 2 = 193 that the states do not mention. The unknown and ended ones make the line
  // a Warning.
  EXPECT_EQ(findings[5].found,
            "195 more backups, of jobs 6 to 200: 193 of jobs the scheduler does not know, 1 of ended jobs, 1 of jobs "
            "still to print");
}

TEST(Backups, BeyondTheFirstFewOfJobsStillToPrintAreOk) {
  std::map<int, ipp_jstate_t> states;
  // With each job held, nothing in the remainder calls for a warning, so the summary line has to
  // be Ok, unlike in the test above.
  for (int id = 1; id <= 7; ++id) states[id] = IPP_JSTATE_HELD;
  const Check::Findings findings = SpoolCheck::ForBackups(BackupsOf({1, 2, 3, 4, 5, 6, 7}), states, 2000);
  ASSERT_EQ(findings.size(), 6u);
  EXPECT_EQ(findings[5].status, Status::Ok);
  // 7 - 5 = 2 backups remain. Counts of zero are still written out.
  EXPECT_EQ(findings[5].found,
            "2 more backups, of jobs 6 to 7: 0 of jobs the scheduler does not know, 0 of ended jobs, 2 of jobs still "
            "to print");
}

// The three texts have the form that /proc gives for a process: its status file, the target of its
// exe link and its comm name.
struct ProcessRow : Row {
  std::string status;
  std::string executable;
  std::string comm;
  bool scheduler;
};

class Processes : public ::testing::TestWithParam<ProcessRow> {};

TEST_P(Processes, OfTheSchedulerRunCupsdAsRoot) {
  EXPECT_EQ(LocalScheduler::IsSchedulerProcess(GetParam().status, GetParam().executable, GetParam().comm),
            GetParam().scheduler);
}

// The four numbers after Uid are the real, effective, saved and file system user ids, in this
// order.
const std::string ofRoot = "Name:\tcupsd\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\n";
const std::string ofNobody = "Name:\tcupsd\nUid:\t65534\t65534\t65534\t65534\n";
// Real user 1000 with effective user 0, as a set-user-ID program started by a user has. It must
// not pass for the scheduler, so looking at the effective id alone would not do.
const std::string becameRoot = "Name:\tcupsd\nUid:\t1000\t0\t0\t0\n";

// The name alone is not enough, since a process can set its own comm: root's python3.11 calling
// itself cupsd is refused by its executable. Linux appends " (deleted)" to the link when the file
// was replaced, as an upgrade does, and that must still match. An ordinary user cannot read the
// link of root's process, so with an empty executable the name and the user ids decide. Without a
// status text the answer is no.
INSTANTIATE_TEST_SUITE_P(
    Rows, Processes,
    ::testing::Values(ProcessRow{"TheScheduler", ofRoot, "/usr/sbin/cupsd", "cupsd", true},
                      ProcessRow{"ReplacedOnDiskSinceItStarted", ofRoot, "/usr/sbin/cupsd (deleted)", "cupsd", true},
                      ProcessRow{"ExecutableUnreadableToThisUser", ofRoot, "", "cupsd", true},
                      ProcessRow{"AUsersProgramNamedCupsd", ofNobody, "/tmp/cupsd", "cupsd", false},
                      ProcessRow{"RootsProgramThatCallsItselfCupsd", ofRoot, "/usr/bin/python3.11", "cupsd", false},
                      ProcessRow{"RealUserNotRoot", becameRoot, "/usr/sbin/cupsd", "cupsd", false},
                      ProcessRow{"AnotherProgram", ofRoot, "/usr/sbin/cups-browsed", "cups-browsed", false},
                      ProcessRow{"NoStatus", "", "/usr/sbin/cupsd", "cupsd", false}),
    ZrkTest::RowName());

struct LoginRow : Row {
  std::string loginDefs;
  uid_t uid;
  bool loginUser;
};

class LoginUserRanges : public ::testing::TestWithParam<LoginRow> {};

TEST_P(LoginUserRanges, AreThoseOfLoginDefs) {
  EXPECT_EQ(LoginUsers::IsLoginUser(GetParam().uid, LoginUsers::FromLoginDefs(GetParam().loginDefs)),
            GetParam().loginUser);
}

// Blanks and tabs are mixed between key and value, and the commented line contains UID_MIN within
// a longer key, so a plain search for the key's text could pick up the wrong line.
const std::string debians = "MAIL_DIR /var/mail\nUID_MIN\t\t\t 1000\nUID_MAX\t\t\t60000\n#SYS_UID_MIN 100\n";

// Both ends of the range belong to it: 1000 and 60000 are login users, 999 and 65534 are not. A
// later line overrides an earlier one, so with UID_MIN 2000 appended user 1500 drops out.
// Hexadecimal is read: 0x7d0 is 2000, hence 1999 is below it. Values such as "lots" or -5 leave
// the default minimum of 1000, which is why 999 stays outside in the last row.
INSTANTIATE_TEST_SUITE_P(Rows, LoginUserRanges,
                         ::testing::Values(LoginRow{"Root", debians, 0, false},
                                           LoginRow{"ASystemUser", debians, 999, false},
                                           LoginRow{"TheFirstLoginUser", debians, 1000, true},
                                           LoginRow{"TheLastLoginUser", debians, 60000, true},
                                           LoginRow{"Nobody", debians, 65534, false},
                                           LoginRow{"NoFileTakesTheDefaults", "", 1000, true},
                                           LoginRow{"NoFileAndASystemUser", "", 999, false},
                                           LoginRow{"TheLastLineCounts", debians + "UID_MIN 2000\n", 1500, false},
                                           LoginRow{"CommentedOut", "#UID_MIN 2000\n", 1500, true},
                                           LoginRow{"AnotherKeyOfTheSameStart", "UID_MIN_EXTRA 2000\n", 1500, true},
                                           LoginRow{"Hexadecimal", "UID_MIN 0x7d0\n", 1999, false},
                                           LoginRow{"NotANumberKeepsTheDefault", "UID_MIN lots\n", 1000, true},
                                           LoginRow{"NegativeKeepsTheDefault", "UID_MIN -5\n", 999, false}),
                         ZrkTest::RowName());

struct ReadRow : Row {
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool mayRead;  // for the filters, user 7 and group 7 alone
};

class FileReaders : public ::testing::TestWithParam<ReadRow> {};

TEST_P(FileReaders, AreToldByTheModeAsTheKernelTellsThem) {
  // Zeroed first, since only the owner, group and mode are filled in.
  struct stat file = {};
  file.st_uid = GetParam().owner;
  file.st_gid = GetParam().group;
  // st_mode carries the file type together with the permission bits; a regular file is meant here.
  file.st_mode = S_IFREG | GetParam().mode;
  EXPECT_EQ(FileAccess::MayRead(file, 7, 7), GetParam().mayRead);
}

// Exactly one class of bits applies: the owner's if the user owns the file, else the group's if
// the group matches, else the others'. So user 7 may not read their own file of mode 0044, and
// group 7 may not read one of mode 0604, though others may.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileReaders,
    // cupsd.conf as CUPS writes it (ConfigFilePerm 0640, root and group lp), and as others may.
    ::testing::Values(ReadRow{"RootAndTheirGroupAsCupsWritesIt", 0, 7, 0640, true},
                      ReadRow{"RootAndTheirGroupUnreadableByIt", 0, 7, 0600, false},
                      ReadRow{"RootAndAnotherGroup", 0, 0, 0640, false}, ReadRow{"ReadableByAll", 0, 0, 0644, true},
                      ReadRow{"TheirsReadableByTheOwner", 7, 0, 0400, true},
                      // The owner's bits decide for the owner, whatever the group's and the others'.
                      ReadRow{"TheirsUnreadableByTheOwner", 7, 7, 0044, false},
                      ReadRow{"TheirGroupsUnreadableByTheGroup", 0, 7, 0604, false}),
    ZrkTest::RowName());

struct ShareRow : Row {
  unsigned seconds;
  unsigned scheduler;
};

class SchedulerShares : public ::testing::TestWithParam<ShareRow> {};

TEST_P(SchedulerShares, AreAThirdOfTheTimeAtMostFiveSeconds) {
  EXPECT_EQ(AllChecks::SchedulerSeconds(GetParam().seconds), GetParam().scheduler);
}

// The share never falls to zero: 2 / 3 is 0 in whole seconds, yet 1 is expected. From there a
// third applies, 9 giving 3 and 15 giving 5, and beyond that the cap holds: a third of 45 would be
// 15, but 5 is expected.
INSTANTIATE_TEST_SUITE_P(Rows, SchedulerShares,
                         ::testing::Values(ShareRow{"Least", 2, 1}, ShareRow{"ForAMonitorOf10Seconds", 9, 3},
                                           ShareRow{"Fifteen", 15, 5}, ShareRow{"Default", 45, 5},
                                           ShareRow{"Most", 3600, 5}),
                         ZrkTest::RowName());

// What CUPS requires of a file it runs, by how it runs it: a program of root's that nobody else may
// write and its owner may run; to run it as root, one that gives group and others nothing.
struct ModeRow : Row {
  // The same mode can be judged differently by this: 0755 is Ok for a program run as the filters'
  // user and Critical for one meant to run as root.
  ProgramsCheck::RunsAs runsAs;
  mode_t mode;
  Status status;
  std::string found;  // what the line says of the file, after its path
};

class ProgramModes : public ::testing::TestWithParam<ModeRow> {};

TEST_P(ProgramModes, AreThoseCupsRunsTheProgramWith) {
  // A file created here belongs to the effective user, and the expected texts say "belongs to
  // root", so any other user would see failures that say nothing about the check.
  if (geteuid() != 0) GTEST_SKIP() << "the program must be root's: run as root";
  // A writable array, because mkdtemp replaces the X's in place; afterwards it holds the folder's
  // real name.
  char folder[] = "/tmp/zrk-programs-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // mkdtemp creates the folder with mode 0700, while the Ok rows expect "in a folder of root, mode
  // 0755".
  ASSERT_EQ(chmod(folder, 0755), 0);
  const std::string path = std::string(folder) + "/program";
  // The temporary stream is closed at the end of this statement, so the content is written before
  // the mode is set.
  std::ofstream(path) << "#!/bin/sh\n";
  // Set explicitly, because the mode a new file gets depends on the umask and is not executable.
  ASSERT_EQ(chmod(path.c_str(), GetParam().mode), 0);
  const ProgramsCheck::Program program{"zrk backend", "program", GetParam().runsAs};

  const Check::Finding finding = ProgramsCheck::Examine({folder, {}}, program);

  // Cleaning up before the expectations is possible because the finding is already held by value.
  // The file goes first, since rmdir removes only an empty folder.
  std::remove(path.c_str());
  rmdir(folder);
  EXPECT_EQ(finding.status, GetParam().status) << finding.found;
  // The whole text is compared, with the path put in front here because the folder's name differs
  // on each run.
  EXPECT_EQ(finding.found, path + " " + GetParam().found);
}

// For the filters' user, write bits for group or others are refused: 0775 has the group's, 0755
// has none. For root, any bit for group or others is one too many: 0755 and even 0710 fail, 0700
// and 0500 pass. The owner needs the execute bit but not the write bit, as 0644 and 0500 show.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramModes,
    ::testing::Values(
        ModeRow{"FiltersUsersProgram", ProgramsCheck::RunsAs::FiltersUser, 0755, Status::Ok,
                "belongs to root, mode 0755, in a folder of root, mode 0755"},
        ModeRow{"FiltersUsersProgramOthersMayWrite", ProgramsCheck::RunsAs::FiltersUser, 0775, Status::Critical,
                "may be written by others (mode 0775), so CUPS refuses to run it"},
        ModeRow{"FiltersUsersProgramNotExecutable", ProgramsCheck::RunsAs::FiltersUser, 0644, Status::Critical,
                "is not executable (mode 0644), so CUPS cannot run it"},
        ModeRow{"RootsProgram", ProgramsCheck::RunsAs::Root, 0700, Status::Ok,
                "belongs to root, mode 0700, in a folder of root, mode 0755"},
        ModeRow{"RootsProgramReadOnly", ProgramsCheck::RunsAs::Root, 0500, Status::Ok,
                "belongs to root, mode 0500, in a folder of root, mode 0755"},
        ModeRow{"RootsProgramOthersMayRun", ProgramsCheck::RunsAs::Root, 0755, Status::Critical,
                "may be read or run by others (mode 0755), so CUPS runs it as the user of its filters, not as root"},
        ModeRow{"RootsProgramItsGroupMayRun", ProgramsCheck::RunsAs::Root, 0710, Status::Critical,
                "may be read or run by others (mode 0710), so CUPS runs it as the user of its filters, not as root"}),
    ZrkTest::RowName());

}  // namespace
