/*
 * Talks IPP to the scheduler through libcups, to list its subscriptions and to make new ones. Each
 * public call opens a connection of its own, sends one request and closes the connection again;
 * the ways to make a subscription differ only in what they pass to RequestServerSubscription. When
 * there is no connection, ConnectToScheduler has already failed the test, and its callers return
 * an empty list or -1.
 */
#include "SchedulerSubscriptions.h"

#include <cups/cups.h>
#include <cups/ipp.h>
#include <gtest/gtest.h>

#include "CupsScheduler.h"

namespace ZrkTest {
namespace {

// Through the scheduler's socket; through its port when the request names its own user, which
// the scheduler takes from the socket's peer otherwise.
http_t* ConnectToScheduler(bool byPort = false) {
  // Both calls block while connecting, for 10000 ms at the longest.
  http_t* connection =
      byPort ? httpConnect2("127.0.0.1", 631, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr)
             : httpConnect2(CupsScheduler::SocketPath().c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                            10000, nullptr);
  if (connection == nullptr) ADD_FAILURE() << "cannot reach the scheduler";
  return connection;
}

// The operation attributes come first in an IPP request, so callers add their subscription
// attributes after this returns. The request is theirs to hand to cupsDoRequest.
ipp_t* ServerRequest(ipp_op_t operation, const std::string& user = cupsUser()) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user.c_str());
  return request;
}

// The attribute must have a name: the caller skips the nameless separators. A value that the
// scheduler does not send keeps its default, such as -1 for the lease.
void AddSubscriptionValue(Subscription& subscription, ipp_attribute_t* attribute) {
  const std::string name = ippGetName(attribute);
  if (name == "notify-subscription-id") {
    subscription.id = ippGetInteger(attribute, 0);
  } else if (name == "notify-subscriber-user-name") {
    subscription.owner = ippGetString(attribute, 0, nullptr);
  } else if (name == "notify-recipient-uri") {
    subscription.recipient = ippGetString(attribute, 0, nullptr);
  } else if (name == "notify-events") {
    // The values "job-completed" and "printer-added" become "job-completed,printer-added".
    for (int i = 0; i < ippGetCount(attribute); ++i) {
      subscription.events += (i > 0 ? "," : "") + std::string(ippGetString(attribute, i, nullptr));
    }
  } else if (name == "notify-lease-duration") {
    subscription.leaseDuration = ippGetInteger(attribute, 0);
  }
}

int RequestServerSubscription(const std::string& recipient, const std::string& owner,
                              const std::vector<std::string>& events, int leaseDuration) {
  // A named owner decides two things: the connection goes by port, and the request carries that
  // name instead of cupsUser().
  http_t* connection = ConnectToScheduler(!owner.empty());
  if (connection == nullptr) return -1;
  ipp_t* request = owner.empty() ? ServerRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS)
                                 : ServerRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, owner);
  // An empty recipient asks for a pull subscription.
  if (recipient.empty()) {
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
  } else {
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr, recipient.c_str());
  }
  // These pointers borrow the strings of events, which must stay unchanged until the attribute is
  // added.
  std::vector<const char*> keywords;
  for (const std::string& event : events) keywords.push_back(event.c_str());
  ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", static_cast<int>(keywords.size()),
                nullptr, keywords.data());
  ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", leaseDuration);
  // cupsDoRequest frees the request, so only the response is deleted below.
  ipp_t* response = cupsDoRequest(connection, request, "/");
  ipp_attribute_t* id = ippFindAttribute(response, "notify-subscription-id", IPP_TAG_INTEGER);
  // An answer without an id counts as a refusal. The id is copied out here because the attribute
  // goes with the response.
  const int result = id == nullptr ? -1 : ippGetInteger(id, 0);
  if (result < 0)
    ADD_FAILURE() << "the scheduler refused a subscription for " << recipient << ": " << cupsLastErrorString();
  ippDelete(response);
  httpClose(connection);
  return result;
}

}  // namespace

std::vector<Subscription> SchedulerSubscriptions() {
  http_t* connection = ConnectToScheduler();
  if (connection == nullptr) return {};
  ipp_t* request = ServerRequest(IPP_OP_GET_SUBSCRIPTIONS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  ipp_t* response = cupsDoRequest(connection, request, "/");
  std::vector<Subscription> subscriptions;
  // Each subscription is a group of its own; groups are parted by separators without a name.
  bool groupEnded = true;
  for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute != nullptr;
       attribute = ippNextAttribute(response)) {
    // Attributes of other groups, such as the operation attributes at the head of the answer, end
    // a group as a separator does.
    if (ippGetGroupTag(attribute) != IPP_TAG_SUBSCRIPTION || ippGetName(attribute) == nullptr) {
      groupEnded = true;
      continue;
    }
    // A new entry starts only at the first named attribute of a group, so several separators in a
    // row, or one at the end, add no empty subscription.
    if (groupEnded) subscriptions.emplace_back();
    groupEnded = false;
    AddSubscriptionValue(subscriptions.back(), attribute);
  }
  ippDelete(response);
  httpClose(connection);
  return subscriptions;
}

int CreateServerSubscription(const std::string& recipient, const std::string& owner) {
  // A lease of 0 seconds is the one that never ends.
  return RequestServerSubscription(recipient, owner, {"all"}, 0);
}

int CreateServerSubscription(const std::string& recipient, const std::vector<std::string>& events, int leaseDuration) {
  return RequestServerSubscription(recipient, "", events, leaseDuration);
}

int CreatePullSubscription() { return RequestServerSubscription("", "", {"job-completed"}, 0); }

}  // namespace ZrkTest
