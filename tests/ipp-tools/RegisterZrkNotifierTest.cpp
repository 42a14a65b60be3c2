// RegisterZrkNotifier against a real, private CUPS scheduler. The library is loaded by a small
// program (zrk-call-register) as an outside caller would load it. A stand-in systemctl, first on
// that program's PATH, records every call and when it came.
#include <cups/cups.h>
#include <cups/ipp.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CupsScheduler.h"
#include "Files.h"
#include "PeakMemory.h"
#include "Process.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SchedulerSubscriptions.h"
#include "StandInSystemctl.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* subscriptionsPath = "/etc/cups/subscriptions.conf";
constexpr double settleSeconds = 2.0;

double WallClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

using ZrkTest::Row;
using ZrkTest::SchedulerSubscriptions;

struct Call {
  ZrkTest::ProcessResult result;
  double startedAt = 0;  // wall-clock seconds, comparable with the stand-in's record
};

class RegisterZrkNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scheduler only accepts a recipient whose scheme names a program in ServerBin/notifier.
    scheduler_.AddNotifier("zrk-notifier", ZRK_NOTIFIER_PATH);
  }

  // Unprivileged: as a user who may not read what root may. As root that is user nobody; run
  // by another user, that user without the privileges of the namespace's root.
  ZrkTest::ProcessSpec CallerSpec(bool unprivileged = false) const {
    ZrkTest::ProcessSpec spec;
    spec.program = ZRK_CALL_REGISTER_PATH;
    spec.arguments = {"zrk-call-register", ZRK_IPP_TOOLS_PATH};
    spec.environment = {systemctl_.PathVariable(), "LANG=C"};
    if (!unprivileged) return spec;
    if (ZrkTest::CupsScheduler::RunsAsRoot()) {
      spec.arguments.push_back("nobody");
      return spec;
    }
    return ZrkTest::CupsScheduler::AsSchedulerUser(spec);
  }

  Call CallRegister(bool unprivileged = false) const {
    Call call;
    call.startedAt = WallClockSeconds();
    call.result = ZrkTest::Run(CallerSpec(unprivileged));
    return call;
  }

  // Seconds from the start of the call to the stand-in systemctl's first call.
  double SecondsUntilRestart(const Call& call) const {
    const std::vector<double> times = systemctl_.CallTimes();
    return times.empty() ? -1 : times.front() - call.startedAt;
  }

  // Everything the library does when the file does not name the notifier yet.
  void ExpectRegistered(const Call& call) {
    EXPECT_EQ(call.result.exitStatus, 0) << call.result.errors;
    EXPECT_EQ(call.result.errors, "");
    EXPECT_THAT(systemctl_.Calls(), ElementsAre("restart cups\n"));
    EXPECT_GE(SecondsUntilRestart(call), settleSeconds - 0.05) << "the restart came before the wait ended";
  }

  void ExpectOneNotifierSubscription() {
    const auto subscriptions = SchedulerSubscriptions();
    ASSERT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(subscriptions[0].recipient, "zrk-notifier://");
    EXPECT_EQ(subscriptions[0].events, "all");
    EXPECT_EQ(subscriptions[0].leaseDuration, 0) << "the lease must never expire";
  }

  const ZrkTest::StandInSystemctl systemctl_;
  ZrkTest::CupsScheduler scheduler_;
};

// How the subscriptions file looks before a call that must register the notifier.
struct UnregisteredFile : Row {
  void (*make)();
  bool unprivileged;  // the call runs without the test's privileges (see CallerSpec)
};

void NoFile() {}
void EmptyFile() { ZrkTest::WriteFile(subscriptionsPath, "", 0640); }
void OtherRecipientsOnly() {
  ZrkTest::WriteFile(subscriptionsPath,
                     "# Subscription configuration file for CUPS\n<Subscription 1>\nEvents all\n"
                     "Recipient rss://feed\nLeaseDuration 0\n</Subscription>\nNextSubscriptionId 2\n",
                     0640);
}
void UpperCaseUri() { ZrkTest::WriteFile(subscriptionsPath, "Recipient ZRK-NOTIFIER://\n", 0640); }
// Root reads any file, so this case calls the library as "nobody", who may not read this one.
// Run by another user, every file here is that user's: only a mode without read permission
// keeps the file from the unprivileged caller.
void UnreadableFile() {
  ZrkTest::WriteFile(subscriptionsPath, "Recipient zrk-notifier://\n",
                     ZrkTest::CupsScheduler::RunsAsRoot() ? 0600 : 0000);
}
// A folder opens but yields no text: it reads as a file without the URI.
void FolderInPlace() { mkdir(subscriptionsPath, 0755); }
// A named pipe nobody writes would hold a reader that waits for a writer; a device that never
// ends would be read without end. Neither is a file the scheduler wrote: neither is read.
void NamedPipeInPlace() { mkfifo(subscriptionsPath, 0644); }
void LinkToEndlessDevice() { symlink("/dev/zero", subscriptionsPath); }

class RegisterZrkNotifierWithoutUri : public RegisterZrkNotifierTest,
                                      public ::testing::WithParamInterface<UnregisteredFile> {};

TEST_P(RegisterZrkNotifierWithoutUri, RequestsSubscriptionWaitsAndRestartsOnce) {
  scheduler_.Start();
  GetParam().make();
  const Call call = CallRegister(GetParam().unprivileged);
  ExpectRegistered(call);
  ExpectOneNotifierSubscription();
}

INSTANTIATE_TEST_SUITE_P(Files, RegisterZrkNotifierWithoutUri,
                         ::testing::Values(UnregisteredFile{"NoFile", NoFile, false},
                                           UnregisteredFile{"EmptyFile", EmptyFile, false},
                                           UnregisteredFile{"OtherRecipientsOnly", OtherRecipientsOnly, false},
                                           UnregisteredFile{"UpperCaseUri", UpperCaseUri, false},
                                           UnregisteredFile{"UnreadableFile", UnreadableFile, true},
                                           UnregisteredFile{"FolderInPlace", FolderInPlace, false},
                                           UnregisteredFile{"NamedPipeInPlace", NamedPipeInPlace, false},
                                           UnregisteredFile{"LinkToEndlessDevice", LinkToEndlessDevice, false}),
                         ZrkTest::RowName());

struct RegisteredFile : Row {
  std::string content;
};

class RegisterZrkNotifierWithUri : public RegisterZrkNotifierTest,
                                   public ::testing::WithParamInterface<RegisteredFile> {};

TEST_P(RegisterZrkNotifierWithUri, SendsNothingAndDoesNotRestart) {
  scheduler_.Start();
  ZrkTest::WriteFile(subscriptionsPath, GetParam().content, 0640);
  const Call call = CallRegister();
  EXPECT_EQ(call.result.exitStatus, 0) << call.result.errors;
  EXPECT_EQ(call.result.errors, "");
  EXPECT_THAT(systemctl_.Calls(), IsEmpty());
  EXPECT_THAT(SchedulerSubscriptions(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegisterZrkNotifierWithUri,
    ::testing::Values(
        RegisteredFile{"AsRecipient", "<Subscription 1>\nRecipient zrk-notifier://\n</Subscription>\n"},
        RegisteredFile{"InComment", "# zrk-notifier:// was registered here once\n"},
        RegisteredFile{"InLongerUri", "Recipient zrk-notifier://printer/extra?x=1\n"},
        RegisteredFile{"InsideWord", "nospacezrk-notifier://inside a word"},
        // The file is searched block by block: the URI is found across two blocks and far in.
        RegisteredFile{"AcrossTheFirstBlocks", std::string(65536 - 18, '#') + "\nRecipient zrk-notifier://\n"},
        // All but its last byte in the first block, or only its first byte there.
        RegisteredFile{"AllButTheLastByteInTheFirstBlock", std::string(65536 - 14, '#') + "zrk-notifier://\n"},
        RegisteredFile{"OnlyTheFirstByteInTheFirstBlock", std::string(65536 - 1, '#') + "zrk-notifier://\n"},
        RegisteredFile{"FarIntoALongFile", std::string(5 << 20, '#') + "\nRecipient zrk-notifier://\n"}),
    ZrkTest::RowName());

// A file far larger than any subscriptions file, the URI at its end: searched in a window that
// keeps no more than a block and the URI's length, whatever the file's size.
TEST_F(RegisterZrkNotifierTest, HugeFileIsSearchedInLittleMemory) {
  const std::size_t size = std::size_t{512} << 20;
  {
    const int fd = open(subscriptionsPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);  // a hole: no memory, no disk
    const std::string end = "\nRecipient zrk-notifier://\n";
    ASSERT_EQ(pwrite(fd, end.data(), end.size(), static_cast<off_t>(size)), static_cast<ssize_t>(end.size()));
    close(fd);
  }
  const ZrkTest::PeakMemoryRun run(CallerSpec());

  const ZrkTest::ProcessResult result = ZrkTest::Run(run.Spec());
  const ZrkTest::RunTrace trace(result);

  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_THAT(systemctl_.Calls(), IsEmpty()) << "the URI at the end of the file was found";
  std::cout << "zrk-call-register at its peak: " << run.PeakKiB() << " KiB for a file of " << (size >> 20) << " MiB\n";
  EXPECT_LT(run.PeakKiB(), 64 << 10) << "KiB at the peak";
}

TEST_F(RegisterZrkNotifierTest, UnreachableSchedulerStillWaitsAndRestarts) {
  const Call call = CallRegister();
  ExpectRegistered(call);
}

TEST_F(RegisterZrkNotifierTest, SignalsDoNotShortenTheWait) {
  Call call;
  call.startedAt = WallClockSeconds();
  ZrkTest::Child child(CallerSpec());
  // The library catches no signal; the caller's handler makes each one interrupt the wait.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    child.Signal(SIGUSR1);
  }
  call.result = child.Wait();
  ExpectRegistered(call);
}

TEST_F(RegisterZrkNotifierTest, SubscriptionOutlivesRestartAndIsNotMadeTwice) {
  scheduler_.Start();
  ExpectRegistered(CallRegister());
  // What the real systemctl would have done; the scheduler reloads its subscriptions file.
  scheduler_.Restart();
  ExpectOneNotifierSubscription();
  ASSERT_THAT(ZrkTest::ReadFile(subscriptionsPath), ::testing::HasSubstr("zrk-notifier://"));

  const Call second = CallRegister();
  EXPECT_EQ(second.result.exitStatus, 0) << second.result.errors;
  EXPECT_THAT(systemctl_.Calls(), ElementsAre("restart cups\n"));
  ExpectOneNotifierSubscription();
}

// A caller that loads the library sees the two constants of its interface with their values.
TEST(RegisterZrkNotifierExports, ConstantsAreVisibleToCallers) {
  void* library = dlopen(ZRK_IPP_TOOLS_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto* path = static_cast<const char* const*>(dlsym(library, "_ZN9AgentUnix9Constants21cupsSubscriptionsPathE"));
  const auto* url = static_cast<const char* const*>(dlsym(library, "_ZN9AgentUnix9Constants14zrkNotifierUrlE"));
  ASSERT_NE(path, nullptr);
  ASSERT_NE(url, nullptr);
  EXPECT_STREQ(*path, "/etc/cups/subscriptions.conf");
  EXPECT_STREQ(*url, "zrk-notifier://");
  EXPECT_NE(dlsym(library, "RegisterZrkNotifier"), nullptr);
  dlclose(library);
}

}  // namespace
