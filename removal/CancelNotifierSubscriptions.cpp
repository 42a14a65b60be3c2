// zrk-cancel-notifier-subscriptions: ends every subscription of the local CUPS scheduler that
// would start zrk-notifier, so that removing the notifier leaves the scheduler healthy (a
// scheduler that keeps such a subscription retries the missing notifier without end).
//   usage: zrk-cancel-notifier-subscriptions
// A running scheduler is asked over IPP (Cancel-Subscription); the program then waits until the
// scheduler's subscriptions file no longer holds them, so its next start is clean too. Only a
// scheduler that provably does not run (its places refuse or are missing, and no cupsd runs) has
// them removed from that file instead, keeping its owner and mode; one that runs and does not
// answer stops the removal. Run as root, as the package's removal does. Exits 0 when no such
// subscription is left, 1 with the cause and what to do on standard error when one may be.
#include <chrono>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "posix/AlarmDeadline.h"
#include "scheduler-client/LocalScheduler.h"
#include "scheduler-client/SchedulerConstants.h"
#include "scheduler-client/SchedulerRequests.h"
#include "scheduler-client/SubscriptionsFile.h"

#include "removal/RemovalConstants.h"

namespace {

using namespace AgentUnix;

constexpr const char* programName = "zrk-cancel-notifier-subscriptions";

// The end of the helper when the scheduler does not finish answering in time: however the program
// waits (a scheduler that sends its answer a byte at a time keeps every single wait short), it then
// says so on standard error and ends with status 1, so the package's removal stops with the
// notifier's subscriptions still in place rather than wait without end.
struct SchedulerTooSlow {
  static constexpr char line[] =
      "zrk-cancel-notifier-subscriptions: the scheduler did not finish answering within 60 s\n"
      "zrk-cancel-notifier-subscriptions: restart CUPS (systemctl restart cups) and remove the package again\n";
  static constexpr int status = 1;
};
static_assert(Constants::removalSchedulerDeadlineSeconds == 60, "the line above names the deadline");
constexpr const char* restartAndAgain = "restart CUPS (systemctl restart cups) and remove the package again";
constexpr const char* stopAndAgain =
    "stop CUPS (systemctl stop cups.socket cups.path cups) and remove the package again: its subscriptions file is "
    "then edited instead";
constexpr const char* readAgain =
    "the scheduler has ended them already; see that root can read /etc/cups/subscriptions.conf, and remove the "
    "package again";
constexpr const char* editByHand =
    "delete the <Subscription> blocks whose Recipient is zrk-notifier:// from /etc/cups/subscriptions.conf by hand, "
    "with CUPS stopped, and remove the package again";

// A failure, with what the administrator can do about it.
struct Failure : std::runtime_error {
  Failure(const std::string& cause, const char* whatToDo) : std::runtime_error(cause), remedy(whatToDo) {}
  const char* remedy;
};

bool FileNamesThem() {
  try {
    return SubscriptionsFile::NamesNotifierSubscription(Constants::cupsSubscriptionsPath);
  } catch (const std::runtime_error& failure) {
    throw Failure(failure.what(), readAgain);
  }
}

// The scheduler writes the file a while after a change; until then its next start after a
// hard stop, and RegisterZrkNotifier, would still find the cancelled subscriptions there. The
// scheduler is done with: its deadline no longer runs.
void WaitUntilFileForgetsThem() {
  const auto deadline = std::chrono::steady_clock::now() + Constants::subscriptionsFileWriteWait;
  bool told = false;
  while (FileNamesThem()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::cout << programName << ": the scheduler has not rewritten " << Constants::cupsSubscriptionsPath
                << " yet; it drops them there at its next write" << std::endl;
      return;
    }
    if (!told) {
      std::cout << programName << ": waiting for the scheduler to write " << Constants::cupsSubscriptionsPath
                << std::endl;
      told = true;
    }
    std::this_thread::sleep_for(Constants::subscriptionsFileWritePoll);
  }
}

// Returns how many it cancelled.
std::size_t CancelThroughScheduler(http_t* connection) {
  std::size_t cancelled = 0;
  try {
    for (const auto& subscription : SchedulerRequests::AllSubscriptions(connection)) {
      if (!SubscriptionsFile::IsNotifierRecipient(subscription.recipient)) continue;
      SchedulerRequests::CancelSubscription(connection, subscription.id);
      std::cout << programName << ": cancelled subscription " << subscription.id << " (" << subscription.recipient
                << ")" << std::endl;
      ++cancelled;
    }
  } catch (const SchedulerRequests::RequestFailed& failure) {
    throw Failure(failure.what(), failure.Answered() ? stopAndAgain : restartAndAgain);
  }
  return cancelled;
}

void RemoveFromFile() {
  std::size_t removed = 0;
  try {
    removed = SubscriptionsFile::RemoveNotifierSubscriptions(Constants::cupsSubscriptionsPath);
  } catch (const std::runtime_error& failure) {
    throw Failure(failure.what(), editByHand);
  }
  if (removed > 0) {
    std::cout << programName << ": the scheduler is not running; removed " << removed
              << " subscription(s) for zrk-notifier from " << Constants::cupsSubscriptionsPath << std::endl;
  }
}

void CancelNotifierSubscriptions() {
  Posix::AlarmDeadline::Start<SchedulerTooSlow>(Constants::removalSchedulerDeadlineSeconds);
  LocalScheduler::ConnectResult scheduler =
      LocalScheduler::Connect(Constants::removalConnectMilliseconds, Constants::removalAnswerSeconds);
  switch (scheduler.state) {
    case LocalScheduler::ConnectResult::State::Answering: {
      const std::size_t cancelled = CancelThroughScheduler(scheduler.connection.get());
      Posix::AlarmDeadline::Stop();
      if (cancelled > 0) WaitUntilFileForgetsThem();
      return;
    }
    case LocalScheduler::ConnectResult::State::Stopped:
      Posix::AlarmDeadline::Stop();
      RemoveFromFile();
      return;
    case LocalScheduler::ConnectResult::State::NotAnswering:
      throw Failure("the scheduler runs but does not answer: " + scheduler.seen, restartAndAgain);
  }
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1) {
    std::cerr << "usage: " << programName << std::endl;
    return 2;
  }
  try {
    CancelNotifierSubscriptions();
    return 0;
  } catch (const Failure& failure) {
    std::cerr << programName << ": " << failure.what() << '\n' << programName << ": " << failure.remedy << std::endl;
  } catch (const std::exception& failure) {
    std::cerr << programName << ": " << failure.what() << std::endl;
  }
  return 1;
}
