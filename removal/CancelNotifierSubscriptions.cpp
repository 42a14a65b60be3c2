// zrk-cancel-notifier-subscriptions: ends every subscription of the local CUPS scheduler that
// would start zrk-notifier, so that removing the notifier leaves the scheduler healthy (a
// scheduler that keeps such a subscription retries the missing notifier without end).
//   usage: zrk-cancel-notifier-subscriptions
// A running scheduler is asked over IPP (Cancel-Subscription); the program then waits until the
// scheduler's subscriptions file no longer holds them, so its next start is clean too. When no
// scheduler answers, the subscriptions are removed from that file instead, keeping its owner and
// mode. Run as root, as the package's removal does. Exits 0 when no such subscription is left,
// 1 with the cause on standard error when one may be.
#include <cups/cups.h>
#include <cups/http.h>
#include <cups/ipp.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scheduler/LibCups.h"
#include "scheduler/LocalScheduler.h"
#include "scheduler/SchedulerConstants.h"
#include "scheduler/SubscriptionsFile.h"

namespace {

using namespace AgentUnix;

constexpr const char* programName = "zrk-cancel-notifier-subscriptions";
// How long connecting to the scheduler and each of its answers may take.
constexpr int connectMilliseconds = 5000;
constexpr double answerSeconds = 30.0;
// cupsd writes a changed subscriptions file after its DirtyCleanInterval, 30 s by default.
constexpr auto fileWriteWait = std::chrono::seconds(60);
constexpr auto fileWritePoll = std::chrono::milliseconds(200);

using Response = LibCups::Ipp;

ipp_t* ServerRequest(ipp_op_t operation) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

Response Send(http_t* connection, ipp_t* request, const std::string& what) {
  Response response(cupsDoRequest(connection, request, "/"));
  const ipp_status_t status = cupsLastError();
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
    throw std::runtime_error("the scheduler refused to " + what + ": " + cupsLastErrorString());
  }
  return response;
}

struct Subscription {
  int id = 0;
  std::string recipient;
};

// Every subscription of the scheduler, of every owner, printer and job. The scheduler answers
// "not found" when it holds none.
std::vector<Subscription> AllSubscriptions(http_t* connection) {
  ipp_t* request = ServerRequest(IPP_OP_GET_SUBSCRIPTIONS);
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-subscriptions", 0);
  const char* wanted[] = {"notify-subscription-id", "notify-recipient-uri"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  const Response response = Send(connection, request, "list its subscriptions");
  std::vector<Subscription> subscriptions;
  bool groupEnded = true;  // each subscription is a group of its own, parted by separators
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
       attribute = ippNextAttribute(response.get())) {
    if (ippGetGroupTag(attribute) != IPP_TAG_SUBSCRIPTION || ippGetName(attribute) == nullptr) {
      groupEnded = true;
      continue;
    }
    if (groupEnded) subscriptions.emplace_back();
    groupEnded = false;
    const std::string name = ippGetName(attribute);
    if (name == "notify-subscription-id") subscriptions.back().id = ippGetInteger(attribute, 0);
    if (name == "notify-recipient-uri") subscriptions.back().recipient = ippGetString(attribute, 0, nullptr);
  }
  return subscriptions;
}

void Cancel(http_t* connection, const Subscription& subscription) {
  ipp_t* request = ServerRequest(IPP_OP_CANCEL_SUBSCRIPTION);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", subscription.id);
  Send(connection, request, "cancel subscription " + std::to_string(subscription.id));
  std::cout << programName << ": cancelled subscription " << subscription.id << " (" << subscription.recipient << ")"
            << std::endl;
}

// The scheduler writes the file a while after a change; until then its next start after a
// hard stop, and RegisterZrkNotifier, would still find the cancelled subscriptions there.
void WaitUntilFileForgetsThem() {
  const auto deadline = std::chrono::steady_clock::now() + fileWriteWait;
  bool told = false;
  while (SubscriptionsFile::NamesNotifierSubscription(Constants::cupsSubscriptionsPath)) {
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
    std::this_thread::sleep_for(fileWritePoll);
  }
}

void CancelThroughScheduler(http_t* connection) {
  std::size_t cancelled = 0;
  for (const Subscription& subscription : AllSubscriptions(connection)) {
    if (!SubscriptionsFile::IsNotifierRecipient(subscription.recipient)) continue;
    Cancel(connection, subscription);
    ++cancelled;
  }
  if (cancelled > 0) WaitUntilFileForgetsThem();
}

void RemoveFromFile() {
  const std::size_t removed = SubscriptionsFile::RemoveNotifierSubscriptions(Constants::cupsSubscriptionsPath);
  if (removed > 0) {
    std::cout << programName << ": the scheduler is not running; removed " << removed
              << " subscription(s) for zrk-notifier from " << Constants::cupsSubscriptionsPath << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 1) {
    std::cerr << "usage: " << argv[0] << std::endl;
    return 2;
  }
  try {
    const LibCups::Connection connection = LocalScheduler::Connect(connectMilliseconds, answerSeconds);
    if (connection) {
      CancelThroughScheduler(connection.get());
    } else {
      RemoveFromFile();
    }
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << programName << ": " << failure.what() << std::endl;
    return 1;
  }
}
