// zrk-cancel-notifier-subscriptions, which the package's removal runs: against a real, private
// CUPS scheduler that runs, and against its subscriptions file when none runs. Its reading of
// that file is checked apart, on texts as cupsd writes them.
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CancelSubscriptions.h"
#include "CupsScheduler.h"
#include "Files.h"
#include "IppAnswer.h"
#include "Process.h"
#include "RawService.h"
#include "RowName.h"
#include "RunTrace.h"
#include "RunningProcesses.h"
#include "SchedulerSubscriptions.h"
#include "scheduler-client/SubscriptionsFile.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ZrkTest::Row;

constexpr const char* subscriptionsPath = "/etc/cups/subscriptions.conf";

// One block of the file as cupsd writes it.
std::string Block(int id, const std::string& recipient) {
  return "<Subscription " + std::to_string(id) + ">\nEvents all\nOwner root\nRecipient " + recipient +
         "\nLeaseDuration 0\nInterval 0\nExpirationTime 0\nNextEventId 3\n</Subscription>\n";
}
const std::string header =
    "# Subscription configuration file for CUPS v2.4.2\n# Written by cupsd\nNextSubscriptionId 9\n";

struct FileText : Row {
  std::string before;
  std::string after;
  std::size_t removed;
};

class SubscriptionsFileText : public ::testing::TestWithParam<FileText> {};

TEST_P(SubscriptionsFileText, DropsExactlyTheBlocksThatStartTheNotifier) {
  const auto filtered = AgentUnix::SubscriptionsFile::WithoutNotifierSubscriptions(GetParam().before);
  EXPECT_EQ(filtered.content, GetParam().after);
  EXPECT_EQ(filtered.removed, GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SubscriptionsFileText,
    ::testing::Values(
        FileText{"OnlyTheNotifiers", header + Block(1, "zrk-notifier://"), header, 1},
        FileText{"AmongOthers",
                 header + Block(1, "rss://feed") + Block(2, "zrk-notifier://") + Block(3, "dbus://") +
                     Block(4, "zrk-notifier://"),
                 header + Block(1, "rss://feed") + Block(3, "dbus://"), 2},
        FileText{"NoSubscriptions", header, header, 0}, FileText{"Empty", "", "", 0},
        FileText{"OtherRecipientsOnly", header + Block(1, "rss://host/zrk-notifier://"),
                 header + Block(1, "rss://host/zrk-notifier://"), 0},
        // The scheduler takes the notifier's name from the scheme, in any case.
        FileText{"SchemeInUpperCase", header + Block(1, "ZRK-NOTIFIER://"), header, 1},
        FileText{"LongerUri", header + Block(1, "zrk-notifier://printer/x?y=1"), header, 1},
        FileText{"DirectivesInOtherCase", "<subscription 1>\nrecipient zrk-notifier://\n</subscription>\nkept\n",
                 "kept\n", 1},
        FileText{"IndentedLines", "  <Subscription 1>\n\tRecipient   zrk-notifier://\n </Subscription>\n", "", 1},
        FileText{"WindowsLineEnds", "<Subscription 1>\r\nRecipient zrk-notifier://\r\n</Subscription>\r\nkept\r\n",
                 "kept\r\n", 1},
        // A pull subscription has no recipient; it starts no notifier.
        FileText{"WithoutRecipient", "<Subscription 1>\nEvents all\n</Subscription>\n",
                 "<Subscription 1>\nEvents all\n</Subscription>\n", 0},
        FileText{"CutOffLastBlock", header + Block(1, "rss://feed") + "<Subscription 2>\nRecipient zrk-notifier://\n",
                 header + Block(1, "rss://feed"), 1},
        FileText{"NoLineEndAtTheEnd", Block(1, "rss://feed") + "# end", Block(1, "rss://feed") + "# end", 0}),
    ZrkTest::RowName());

class CancelNotifierSubscriptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { UseScheduler({}); }

  // A scheduler of its own settings in place of the test's usual one, before it starts.
  void UseScheduler(const ZrkTest::CupsScheduler::Settings& settings) {
    scheduler_.reset();
    scheduler_.emplace(settings);
    // The scheduler accepts a recipient only when ServerBin/notifier holds a program of its scheme.
    scheduler_->AddNotifier("zrk-notifier", ZRK_NOTIFIER_PATH);
    scheduler_->WriteScript(ZrkTest::CupsScheduler::Program::Notifier, "other", "#!/bin/sh\nexec cat >/dev/null\n");
  }

  // The program as the package's removal runs it; a running scheduler sees it as the user who
  // made the subscriptions.
  static ZrkTest::ProcessResult RunProgram() {
    return ZrkTest::Run(ZrkTest::CupsScheduler::AsSchedulerUser(ZrkTest::CancelSubscriptionsSpec()),
                        std::chrono::seconds(90));
  }

  static std::vector<std::string> Recipients() {
    std::vector<std::string> recipients;
    for (const auto& subscription : ZrkTest::SchedulerSubscriptions()) recipients.push_back(subscription.recipient);
    return recipients;
  }

  // A subscriptions file of root and group lp, mode 0640, as the scheduler leaves it. Run by
  // another user, the namespace has no group lp: the file is then that user's.
  static void WriteSchedulerFile(const std::string& content) {
    ZrkTest::WriteFile(subscriptionsPath, content, 0640);
    if (!ZrkTest::CupsScheduler::RunsAsRoot()) return;
    const group* lp = getgrnam("lp");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(chown(subscriptionsPath, 0, lp->gr_gid), 0);
  }

  // The scheduler's log grows by hardly anything while it idles after its start, and it names no
  // missing notifier.
  static void ExpectQuietScheduler() {
    const std::size_t before = ZrkTest::ReadFile(ZrkTest::CupsScheduler::ErrorLogPath()).size();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::string log = ZrkTest::ReadFile(ZrkTest::CupsScheduler::ErrorLogPath());
    EXPECT_LT(log.size() - before, 20000u) << log.substr(before, 2000);
    EXPECT_THAT(log, Not(HasSubstr("went away")));
  }

  std::optional<ZrkTest::CupsScheduler> scheduler_;
};

TEST_F(CancelNotifierSubscriptionsTest, RunningSchedulerCancelsEveryNotifierSubscriptionAndKeepsTheOthers) {
  scheduler_->Start();
  ZrkTest::CreateServerSubscription("zrk-notifier://");
  ZrkTest::CreateServerSubscription("other://kept");
  ZrkTest::CreateServerSubscription("zrk-notifier://");
  ASSERT_EQ(Recipients().size(), 3u);

  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_THAT(result.output, HasSubstr("cancelled subscription 1 (zrk-notifier://)"));
  EXPECT_THAT(result.output, HasSubstr("cancelled subscription 3 (zrk-notifier://)"));
  EXPECT_THAT(Recipients(), ::testing::ElementsAre("other://kept"));
  EXPECT_THAT(ZrkTest::ReadFile(subscriptionsPath), Not(HasSubstr("zrk-notifier")));

  // The next start of the scheduler finds them gone as well, and stays quiet.
  scheduler_->Restart();
  EXPECT_THAT(Recipients(), ::testing::ElementsAre("other://kept"));
  ExpectQuietScheduler();
}

TEST_F(CancelNotifierSubscriptionsTest, RunningSchedulerWithoutNotifierSubscriptionsIsLeftAlone) {
  scheduler_->Start();
  ZrkTest::CreateServerSubscription("other://kept");
  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.output, "");
  EXPECT_THAT(Recipients(), ::testing::ElementsAre("other://kept"));
}

TEST_F(CancelNotifierSubscriptionsTest, RunningSchedulerWithoutAnySubscription) {
  scheduler_->Start();
  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.output, "");
}

TEST_F(CancelNotifierSubscriptionsTest, StoppedSchedulerLosesThemFromItsFileAndStartsClean) {
  const std::string others = header + Block(1, "other://kept") + Block(3, "other://also-kept");
  WriteSchedulerFile(header + Block(1, "other://kept") + Block(2, "zrk-notifier://") + Block(3, "other://also-kept") +
                     Block(4, "zrk-notifier://"));
  struct stat before = {};
  ASSERT_EQ(stat(subscriptionsPath, &before), 0);

  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_THAT(result.output, HasSubstr("removed 2 subscription(s) for zrk-notifier from /etc/cups/subscriptions.conf"));
  EXPECT_EQ(ZrkTest::ReadFile(subscriptionsPath), others);
  struct stat after = {};
  ASSERT_EQ(stat(subscriptionsPath, &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_FALSE(ZrkTest::Exists(std::string(subscriptionsPath) + ".zrk-new"));

  scheduler_->Start();
  EXPECT_THAT(Recipients(), ::testing::ElementsAre("other://kept", "other://also-kept"));
  ExpectQuietScheduler();
}

TEST_F(CancelNotifierSubscriptionsTest, StoppedSchedulerWithoutFileGetsNone) {
  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(ZrkTest::Exists(subscriptionsPath));
}

TEST_F(CancelNotifierSubscriptionsTest, StoppedSchedulerFileWithoutThemIsNotRewritten) {
  WriteSchedulerFile(header + Block(1, "other://kept"));
  struct stat before = {};
  ASSERT_EQ(stat(subscriptionsPath, &before), 0);
  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  struct stat after = {};
  ASSERT_EQ(stat(subscriptionsPath, &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// A file that cannot be replaced fails the program, with the cause, and stays as it was; the
// package's removal then stops before the notifier is gone.
TEST_F(CancelNotifierSubscriptionsTest, FileThatCannotBeReplacedFailsWithItsCause) {
  const std::string content = header + Block(1, "zrk-notifier://");
  WriteSchedulerFile(content);
  ASSERT_EQ(mount("/etc/cups", "/etc/cups", nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(mount(nullptr, "/etc/cups", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  umount("/etc/cups");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.errors, HasSubstr("zrk-cancel-notifier-subscriptions: cannot create "
                                       "/etc/cups/subscriptions.conf.zrk-new: Read-only file system\n"));
  EXPECT_THAT(result.errors, HasSubstr("zrk-cancel-notifier-subscriptions: delete the <Subscription> blocks whose "
                                       "Recipient is zrk-notifier:// from /etc/cups/subscriptions.conf by hand"));
  EXPECT_THAT(result.errors, Not(HasSubstr("stop CUPS"))) << "CUPS is stopped already";
  EXPECT_EQ(ZrkTest::ReadFile(subscriptionsPath), content);
}

// Every subscription that starts the notifier goes, whoever made it.
TEST_F(CancelNotifierSubscriptionsTest, SubscriptionOfAnotherOwnerIsCancelledToo) {
  scheduler_->Start();
  ZrkTest::CreateServerSubscription("zrk-notifier://", "alice");
  const auto before = ZrkTest::SchedulerSubscriptions();
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(before[0].owner, "alice");

  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_THAT(Recipients(), ::testing::IsEmpty());
}

// A scheduler that listens on its socket alone is asked there.
TEST_F(CancelNotifierSubscriptionsTest, SchedulerOnItsSocketAloneIsAskedThere) {
  ZrkTest::CupsScheduler::Settings settings;
  settings.listensOnItsPort = false;
  UseScheduler(settings);
  scheduler_->Start();
  ZrkTest::CreateServerSubscription("zrk-notifier://");

  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_THAT(result.output, HasSubstr("cancelled subscription 1 (zrk-notifier://)"));
  EXPECT_THAT(Recipients(), ::testing::IsEmpty());
}

// A scheduler that writes its subscriptions file seconds after a change, as Debian's does (30 s):
// the program waits for it, so the file no longer names the notifier once the program is done.
TEST_F(CancelNotifierSubscriptionsTest, SchedulerThatWritesItsFileLateIsWaitedFor) {
  ZrkTest::CupsScheduler::Settings settings;
  settings.dirtyCleanInterval = 3;
  UseScheduler(settings);
  scheduler_->Start();
  ZrkTest::CreateServerSubscription("zrk-notifier://");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!ZrkTest::Exists(subscriptionsPath) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_THAT(ZrkTest::ReadFile(subscriptionsPath), HasSubstr("zrk-notifier://"));

  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_THAT(result.output, HasSubstr("waiting for the scheduler to write /etc/cups/subscriptions.conf"));
  EXPECT_THAT(ZrkTest::ReadFile(subscriptionsPath), Not(HasSubstr("zrk-notifier")));
}

// A socket that takes no connection, with nothing else to tell whether a scheduler runs behind
// it, is no scheduler that provably does not run: the removal stops, and the file stays as it was.
TEST_F(CancelNotifierSubscriptionsTest, SocketThatTakesNoConnectionStopsTheRemoval) {
  const std::string content = header + Block(1, "zrk-notifier://");
  WriteSchedulerFile(content);
  const ZrkTest::UnacceptingService hung(ZrkTest::UnixSocket{ZrkTest::CupsScheduler::SocketPath()});

  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            "zrk-cancel-notifier-subscriptions: the scheduler runs but does not answer: /run/cups/cups.sock took no "
            "connection\n"
            "zrk-cancel-notifier-subscriptions: restart CUPS (systemctl restart cups) and remove the package again\n");
  EXPECT_EQ(ZrkTest::ReadFile(subscriptionsPath), content);
}

// A scheduler that refuses to list its subscriptions answers, so it runs: its file is not edited
// under it, and the remedy is to stop it, so that the next removal edits the file instead.
TEST_F(CancelNotifierSubscriptionsTest, SchedulerThatRefusesStopsTheRemovalWithStopCups) {
  const std::string content = header + Block(1, "zrk-notifier://");
  WriteSchedulerFile(content);
  const ZrkTest::RawService refusing({ZrkTest::RawService::CloseAtOnce(),
                                      ZrkTest::RawService::Reply(ZrkTest::IppAnswerBytes(IPP_STATUS_ERROR_FORBIDDEN))},
                                     ZrkTest::UnixSocket{ZrkTest::CupsScheduler::SocketPath()});

  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.errors, ::testing::StartsWith("zrk-cancel-notifier-subscriptions: the scheduler refused to list "
                                                   "its subscriptions: "));
  EXPECT_THAT(result.errors,
              ::testing::EndsWith("\nzrk-cancel-notifier-subscriptions: stop CUPS (systemctl stop cups.socket "
                                  "cups.path cups) and remove the package again: its subscriptions file is then "
                                  "edited instead\n"));
  EXPECT_EQ(ZrkTest::ReadFile(subscriptionsPath), content);
}

// A cupsd of root's that runs is a running scheduler, even when none of its places takes a
// connection: its file is not edited under it.
TEST_F(CancelNotifierSubscriptionsTest, RunningSchedulerWhosePlacesRefuseKeepsItsFile) {
  ZrkTest::CupsScheduler::Settings settings;
  settings.listensOnItsPort = false;
  UseScheduler(settings);
  scheduler_->Start();
  ZrkTest::CreateServerSubscription("zrk-notifier://");
  const std::string content = ZrkTest::ReadFile(subscriptionsPath);
  ASSERT_THAT(content, HasSubstr("zrk-notifier://"));
  ASSERT_EQ(unlink(ZrkTest::CupsScheduler::SocketPath().c_str()), 0);
  const std::vector<pid_t> cupsd = ZrkTest::RunningProcesses("cupsd");
  ASSERT_EQ(cupsd.size(), 1u);

  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            "zrk-cancel-notifier-subscriptions: the scheduler runs but does not answer: cupsd runs as "
            "process " +
                std::to_string(cupsd[0]) +
                "\nzrk-cancel-notifier-subscriptions: restart CUPS (systemctl restart cups) and remove "
                "the package again\n");
  EXPECT_EQ(ZrkTest::ReadFile(subscriptionsPath), content);
}

// A process of another user whose program is named cupsd, and one of root's that only calls
// itself so, are no scheduler: with none running, the file loses the notifier's subscriptions.
TEST_F(CancelNotifierSubscriptionsTest, ProcessesNamedCupsdAreNoScheduler) {
  if (!ZrkTest::CupsScheduler::RunsAsRoot()) GTEST_SKIP() << "needs the system's users: run as root";
  WriteSchedulerFile(header + Block(1, "zrk-notifier://"));
  const std::string copy = ZrkTest::ScratchFolder() + "/cupsd";
  ASSERT_EQ(system(("cp /bin/sleep '" + copy + "'").c_str()), 0);
  ZrkTest::ProcessSpec ofNobody;
  ofNobody.program = ZRK_RUN_AS_PATH;
  ofNobody.arguments = {"zrk-run-as", "nobody", copy, "600"};
  const ZrkTest::Child userProgram(ofNobody);
  ZrkTest::ProcessSpec ofRoot;
  ofRoot.program = "/usr/bin/perl";
  ofRoot.arguments = {"perl", "-e", "open(my $f, q(>), q(/proc/self/comm)); print $f q(cupsd); close($f); sleep 600"};
  const ZrkTest::Child rootProgram(ofRoot);
  for (int tries = 0; tries < 100 && ZrkTest::RunningProcesses("cupsd").size() < 2; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(ZrkTest::RunningProcesses("cupsd").size(), 2u);

  const ZrkTest::ProcessResult result = RunProgram();
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_THAT(result.output, HasSubstr("removed 1 subscription(s) for zrk-notifier"));
  EXPECT_EQ(ZrkTest::ReadFile(subscriptionsPath), header);
}

// What goes wrong while the program waits for the scheduler to write its file is told as any
// failure is, with what to do.
TEST_F(CancelNotifierSubscriptionsTest, FailureWhileWaitingForTheFileIsToldWithWhatToDo) {
  ZrkTest::CupsScheduler::Settings settings;
  settings.dirtyCleanInterval = 30;
  UseScheduler(settings);
  // The scheduler takes the subscription from its file when it starts, and writes the file anew
  // only 30 s after a change.
  WriteSchedulerFile(header + Block(1, "zrk-notifier://"));
  scheduler_->Start();
  ASSERT_EQ(Recipients().size(), 1u);

  ZrkTest::Child program(ZrkTest::CupsScheduler::AsSchedulerUser(ZrkTest::CancelSubscriptionsSpec()));
  for (int tries = 0; tries < 200 && !Recipients().empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(unlink(subscriptionsPath), 0);
  ASSERT_EQ(mkdir(subscriptionsPath, 0755), 0);
  const ZrkTest::ProcessResult result = program.Wait(std::chrono::seconds(20));
  const ZrkTest::RunTrace trace(result);
  rmdir(subscriptionsPath);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            "zrk-cancel-notifier-subscriptions: not a regular file: /etc/cups/subscriptions.conf\n"
            "zrk-cancel-notifier-subscriptions: the scheduler has ended them already; see that root can read "
            "/etc/cups/subscriptions.conf, and remove the package again\n");
}

TEST_F(CancelNotifierSubscriptionsTest, ArgumentsAreRefused) {
  ZrkTest::ProcessSpec spec;
  spec.program = ZRK_CANCEL_SUBSCRIPTIONS_PATH;
  spec.arguments = {"zrk-cancel-notifier-subscriptions", "now"};
  const ZrkTest::ProcessResult result = ZrkTest::Run(spec);
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.errors, "usage: zrk-cancel-notifier-subscriptions\n");
}

}  // namespace
