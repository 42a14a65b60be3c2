// zrk-register-notifier, the administrator's way to register the notifier, against a real,
// private CUPS scheduler: it calls RegisterZrkNotifier() of the library beside it and tells, in
// one line and its exit status, what the scheduler then holds. A stand-in systemctl, first on its
// PATH, records the restart the library asks for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "CupsScheduler.h"
#include "Files.h"
#include "Process.h"
#include "RowName.h"
#include "RunTrace.h"
#include "SchedulerSubscriptions.h"
#include "StandInSystemctl.h"

namespace {

using ::testing::IsEmpty;
using ZrkTest::Row;

constexpr const char* subscriptionsPath = "/etc/cups/subscriptions.conf";

class RegisterNotifierTest : public ::testing::Test {
 protected:
  // Only puts the notifier in place; starting is left to the cases that need a running scheduler.
  void SetUp() override { scheduler_.AddNotifier("zrk-notifier", ZRK_NOTIFIER_PATH); }

  // The first argument is argv[0], so the helper is called by the same name even when program is
  // the path of a copy; the caller's arguments follow it.
  ZrkTest::ProcessResult RunHelper(const std::string& program = ZRK_REGISTER_NOTIFIER_PATH,
                                   std::vector<std::string> arguments = {}) const {
    ZrkTest::ProcessSpec spec;
    spec.program = program;
    spec.arguments = {"zrk-register-notifier"};
    spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
    spec.environment = {systemctl_.PathVariable(), "LANG=C"};
    return ZrkTest::Run(spec, std::chrono::seconds(150));
  }

  // Declared before the scheduler, so it is built first and outlives it.
  const ZrkTest::StandInSystemctl systemctl_;
  ZrkTest::CupsScheduler scheduler_;
};

// The state of the scheduler before the helper runs, and what it must say of it.
struct Before : Row {
  // Runs once the scheduler is up; null where the state needs no preparation.
  std::function<void()> arrange;
  int exitStatus;
  std::string output;  // the line on standard output; {id} stands for the notifier's subscription
  std::string errors;  // the line on standard error
  // One entry for each expected systemctl call, with its newline; empty where no restart may be
  // asked for.
  std::vector<std::string> restarts;
  std::size_t subscriptionsAfter;
};

// The fixture is a Test already, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class RegisterNotifierStates : public RegisterNotifierTest, public ::testing::WithParamInterface<Before> {};

// Replaces the first {id} only, four characters long: with id 7, "subscription {id} starts"
// becomes "subscription 7 starts". Text without it comes back unchanged.
std::string WithId(std::string text, int id) {
  const auto at = text.find("{id}");
  if (at != std::string::npos) text.replace(at, 4, std::to_string(id));
  return text;
}

TEST_P(RegisterNotifierStates, TellsWhatTheSchedulerHoldsInOneLine) {
  scheduler_.Start();
  // After Start, because subscriptions are created in a running scheduler, and because a file
  // written earlier would be loaded at the start and its subscription would then be held.
  if (GetParam().arrange) GetParam().arrange();
  const ZrkTest::ProcessResult result = RunHelper();
  const ZrkTest::RunTrace trace(result);
  const std::vector<ZrkTest::Subscription> subscriptions = ZrkTest::SchedulerSubscriptions();
  // A wrong count ends the case here, before an id is taken from the wrong list.
  ASSERT_EQ(subscriptions.size(), GetParam().subscriptionsAfter);
  // front() needs an entry; the row that ends with no subscription expects no output, so its 0 is
  // never shown.
  const int id = subscriptions.empty() ? 0 : subscriptions.front().id;
  EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
  EXPECT_EQ(result.output, WithId(GetParam().output, id));
  EXPECT_EQ(result.errors, GetParam().errors);
  EXPECT_EQ(systemctl_.Calls(), GetParam().restarts);
  for (const ZrkTest::Subscription& subscription : subscriptions) {
    EXPECT_EQ(subscription.recipient, "zrk-notifier://");
    EXPECT_EQ(subscription.events, "all");
    // A lease of 0 does not run out.
    EXPECT_EQ(subscription.leaseDuration, 0);
  }
}

// A failed ASSERT leaves only this function, not the case that called it.
void OneSubscription() { ASSERT_GT(ZrkTest::CreateServerSubscription("zrk-notifier://"), 0); }
void TwoSubscriptions() {
  OneSubscription();
  OneSubscription();
}
// As the file stays a while after its subscription was ended over IPP.
void FileNamingAnEndedSubscription() {
  ZrkTest::WriteFile(subscriptionsPath,
                     "<Subscription 1>\nEvents all\nOwner root\nRecipient zrk-notifier://\nLeaseDuration 0\n"
                     "</Subscription>\nNextSubscriptionId 2\n",
                     0640);
}

// Only the unregistered row expects a restart. WithId fills in the output but not the errors, so
// the row with two subscriptions spells out 1 and 2, the first ids a fresh scheduler gives.
INSTANTIATE_TEST_SUITE_P(
    States, RegisterNotifierStates,
    ::testing::Values(
        Before{"Unregistered",
               nullptr,
               0,
               "zrk-register-notifier: registered: subscription {id} starts zrk-notifier (zrk-notifier://)\n",
               "",
               {"restart cups\n"},
               1},
        Before{"RegisteredAlready",
               OneSubscription,
               0,
               "zrk-register-notifier: registered already: subscription {id} starts zrk-notifier (zrk-notifier://)\n",
               "",
               {},
               1},
        Before{"FileStillNamingAnEndedOne",
               FileNamingAnEndedSubscription,
               1,
               "",
               "zrk-register-notifier: not registered: /etc/cups/subscriptions.conf still names a subscription for "
               "zrk-notifier, which RegisterZrkNotifier() takes as registered; wait until the scheduler has written "
               "it without it (within its DirtyCleanInterval, 30 s by default), then run it again\n",
               {},
               0},
        Before{"TwoSubscriptions",
               TwoSubscriptions,
               1,
               "",
               "zrk-register-notifier: 2 subscriptions start zrk-notifier (1, 2), so the service is told of each "
               "printer change 2 times; end them all as root with " ZRK_REGISTER_NOTIFIER_FOLDER
               "/zrk-cancel-notifier-subscriptions, then run it again\n",
               {},
               2}),
    ZrkTest::RowName());

// The helper looks for the library in its own folder, so a copy alone in the scratch folder finds
// none. The loader's own reason is left open as .* in the pattern, while the text around it must
// match in full.
TEST_F(RegisterNotifierTest, WithoutTheLibraryBesideItSaysSo) {
  const std::string copy = ZrkTest::ScratchFolder() + "/zrk-register-notifier";
  // Mode 0755, as the copy has to be executable.
  ZrkTest::WriteFile(copy, ZrkTest::ReadFile(ZRK_REGISTER_NOTIFIER_PATH), 0755);
  const ZrkTest::ProcessResult result = RunHelper(copy);
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.errors,
              ::testing::MatchesRegex("zrk-register-notifier: cannot load RegisterZrkNotifier\\(\\) of " +
                                      ZrkTest::ScratchFolder() +
                                      "/libzrk-ipp-tools.so: .*; install the package again, as root: apt-get install "
                                      "--reinstall zrk-print-agent-cups\n"));
  EXPECT_THAT(systemctl_.Calls(), IsEmpty());
}

TEST_F(RegisterNotifierTest, TakesNoArguments) {
  const ZrkTest::ProcessResult result = RunHelper(ZRK_REGISTER_NOTIFIER_PATH, {"--now"});
  const ZrkTest::RunTrace trace(result);
  // Wrong usage has a status of its own, 2, apart from the 1 of a registration that failed.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.errors, "usage: zrk-register-notifier\n");
  EXPECT_THAT(systemctl_.Calls(), IsEmpty());
}

// Another user than root is told to run it as root, and nothing is asked.
TEST_F(RegisterNotifierTest, AnotherUserIsToldToRunItAsRoot) {
  ZrkTest::ProcessSpec spec;
  spec.program = ZRK_REGISTER_NOTIFIER_PATH;
  spec.arguments = {"zrk-register-notifier"};
  spec.environment = {systemctl_.PathVariable(), "LANG=C"};
  if (ZrkTest::CupsScheduler::RunsAsRoot()) {
    spec.program = "/usr/bin/setpriv";
    // setpriv changes user and group, drops the supplementary groups and then becomes the helper,
    // so the status and errors read below are the helper's own.
    spec.arguments = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", ZRK_REGISTER_NOTIFIER_PATH};
  } else {
    spec = ZrkTest::CupsScheduler::AsSchedulerUser(spec);
  }
  const ZrkTest::ProcessResult result = ZrkTest::Run(spec);
  const ZrkTest::RunTrace trace(result);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            "zrk-register-notifier: run it as root: it creates a subscription of the scheduler and restarts CUPS\n");
  EXPECT_THAT(systemctl_.Calls(), IsEmpty());
}

}  // namespace
