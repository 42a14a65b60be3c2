// zrk-register-notifier: registers zrk-notifier with the local CUPS scheduler, the way an
// administrator is told to (zrk-print-agent-check's remedy): calls RegisterZrkNotifier() of
// libzrk-ipp-tools.so, the library beside this program, which creates the scheduler's
// subscription that starts the notifier and restarts CUPS, then asks the scheduler, once it
// answers again, whether a subscription starts the notifier, and says so in one line.
//   usage: zrk-register-notifier
// Run as root. Exits 0 when exactly one subscription starts the notifier (made now, or there
// before), with that line on standard output; 1 with the cause and what to do in one line on
// standard error otherwise; 2 for arguments. Everything ends within a deadline, however slowly
// the scheduler answers.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "posix/AlarmDeadline.h"
#include "posix/LinkTarget.h"
#include "register/RegisterConstants.h"
#include "scheduler-client/LocalScheduler.h"
#include "scheduler-client/SchedulerAnswers.h"
#include "scheduler-client/SchedulerConstants.h"
#include "scheduler-client/SchedulerRequests.h"
#include "scheduler-client/SubscriptionsFile.h"

namespace {

using namespace AgentUnix;
using SchedulerAnswers::Subscription;

constexpr const char* seeCups = "see that CUPS runs (systemctl status cups), then run it again";

struct TooSlow {
  static constexpr char line[] =
      "zrk-register-notifier: the scheduler did not finish answering within 120 s; see that CUPS runs (systemctl "
      "status cups), then run it again\n";
  static constexpr int status = 1;
};
static_assert(Constants::registerDeadlineSeconds == 120, "the line above names the deadline");

// The end of the program with a line that says what became of the registration.
struct Told {
  int status;
  std::string line;
};

Told Failed(const std::string& why) { return {1, why}; }

// The file of that name in this program's own folder.
std::string Beside(const char* name) {
  const std::string self = Posix::LinkTarget("/proc/self/exe");
  return self.substr(0, self.rfind('/') + 1) + name;
}

// The subscriptions that start the notifier, as the scheduler answering now tells them; nothing
// when it does not answer.
std::optional<std::vector<Subscription>> NotifierSubscriptions(std::string& seen) {
  const LocalScheduler::ConnectResult scheduler =
      LocalScheduler::Connect(Constants::registerConnectMilliseconds, Constants::registerAnswerSeconds);
  if (scheduler.state != LocalScheduler::ConnectResult::State::Answering) {
    seen = scheduler.state == LocalScheduler::ConnectResult::State::Stopped ? "it does not run" : scheduler.seen;
    return std::nullopt;
  }
  std::vector<Subscription> notifiers;
  for (const Subscription& subscription : SchedulerRequests::AllSubscriptions(scheduler.connection.get())) {
    if (SubscriptionsFile::IsNotifierRecipient(subscription.recipient)) notifiers.push_back(subscription);
  }
  return notifiers;
}

// The same once the scheduler answers again after its restart, waited for.
std::optional<std::vector<Subscription>> NotifierSubscriptionsAfterRestart(std::string& seen) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(Constants::registerRestartWaitSeconds);
  for (;;) {
    std::optional<std::vector<Subscription>> notifiers = NotifierSubscriptions(seen);
    if (notifiers || std::chrono::steady_clock::now() >= until) return notifiers;
    std::this_thread::sleep_for(std::chrono::milliseconds(Constants::registerRestartPollMilliseconds));
  }
}

Told AfterCall(const std::vector<Subscription>& before, const std::vector<Subscription>& after) {
  if (after.size() > 1) {
    const std::string count = std::to_string(after.size());
    return Failed(count + " subscriptions start zrk-notifier (" + SchedulerAnswers::IdsOf(after) +
                  "), so the service is told of each printer change " + count + " times; end them all as root with " +
                  Beside(Constants::cancelSubscriptionsName) + ", then run it again");
  }
  if (after.empty() && SubscriptionsFile::NamesNotifierSubscriptionIfReadable(Constants::cupsSubscriptionsPath)) {
    return Failed(std::string("not registered: ") + Constants::cupsSubscriptionsPath +
                  " still names a subscription for zrk-notifier, which RegisterZrkNotifier() takes as registered; "
                  "wait until the scheduler has written it without it (within its DirtyCleanInterval, 30 s by "
                  "default), then run it again");
  }
  if (after.empty()) {
    return Failed("not registered: no subscription of the scheduler starts zrk-notifier after RegisterZrkNotifier(); " +
                  std::string(seeCups));
  }
  const Subscription& made = after.front();
  const std::string which = "subscription " + std::to_string(made.id) + " starts zrk-notifier (" + made.recipient + ")";
  if (before.size() == 1 && before.front().id == made.id) return {0, "registered already: " + which};
  return {0, "registered: " + which};
}

Told Register() {
  if (geteuid() != 0) return Failed("run it as root: it creates a subscription of the scheduler and restarts CUPS");
  const std::string library = Beside(Constants::ippToolsLibraryName);
  void* tools = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  using RegisterFunction = int (*)();
  const auto registerNotifier =
      tools == nullptr ? nullptr : reinterpret_cast<RegisterFunction>(dlsym(tools, "RegisterZrkNotifier"));
  if (registerNotifier == nullptr) {
    return Failed("cannot load RegisterZrkNotifier() of " + library + ": " + dlerror() +
                  "; install the package again, as root: apt-get install --reinstall zrk-print-agent-cups");
  }
  Posix::AlarmDeadline::Start<TooSlow>(Constants::registerDeadlineSeconds);
  std::string seen;
  const std::vector<Subscription> before = NotifierSubscriptions(seen).value_or(std::vector<Subscription>{});
  const int status = registerNotifier();
  if (status != 0) {
    return Failed("RegisterZrkNotifier() of " + library + " failed with status " + std::to_string(status) +
                  " (the line before says why); " + seeCups);
  }
  const std::optional<std::vector<Subscription>> after = NotifierSubscriptionsAfterRestart(seen);
  if (!after) {
    return Failed("the scheduler does not answer after RegisterZrkNotifier() restarted it: " + seen +
                  "; see that CUPS runs (systemctl status cups), then zrk-print-agent-check tells whether it is "
                  "registered");
  }
  return AfterCall(before, *after);
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1) {
    std::cerr << "usage: " << Constants::registerProgramName << std::endl;
    return 2;
  }
  Told told{1, ""};
  try {
    told = Register();
  } catch (const std::exception& failure) {
    told = Failed(std::string("cannot tell whether it is registered: ") + failure.what() +
                  "; zrk-print-agent-check tells whether it is");
  }
  // One write for the line, so nothing else on the stream can split it.
  std::ostream& out = told.status == 0 ? std::cout : std::cerr;
  out << std::string(Constants::registerProgramName) + ": " + told.line + "\n" << std::flush;
  return told.status;
}
