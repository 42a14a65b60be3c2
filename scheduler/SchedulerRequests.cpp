#include "scheduler/SchedulerRequests.h"

#include <cups/cups.h>
#include <cups/ipp.h>

#include <cerrno>
#include <cstring>

#include "scheduler/LibCups.h"

namespace AgentUnix::SchedulerRequests {
namespace {

ipp_t* ServerRequest(ipp_op_t operation) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

// Why no answer came: the connection's own error when it has one ("Connection timed out").
std::string NoAnswerCause(http_t* connection) {
  const int error = httpError(connection);
  if (error != 0) return std::strerror(error);
  const char* text = cupsLastErrorString();
  return text != nullptr && text[0] != '\0' && std::strcmp(text, "Success") != 0 ? text : "no answer came";
}

// The answer; "not found" is the scheduler's answer when it holds nothing of the kind.
LibCups::Ipp Send(http_t* connection, ipp_t* request, const std::string& what) {
  LibCups::Ipp response(cupsDoRequest(connection, request, "/"));
  if (!response) {
    throw RequestFailed("the scheduler did not answer the request to " + what + ": " + NoAnswerCause(connection),
                        false);
  }
  const ipp_status_t status = cupsLastError();
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
    throw RequestFailed("the scheduler refused to " + what + ": " + cupsLastErrorString(), true);
  }
  return response;
}

void Take(ipp_attribute_t* attribute, Subscription& subscription) {
  const std::string name = ippGetName(attribute);
  if (name == "notify-subscription-id") subscription.id = ippGetInteger(attribute, 0);
  if (name == "notify-subscriber-user-name") subscription.owner = ippGetString(attribute, 0, nullptr);
  if (name == "notify-recipient-uri") subscription.recipient = ippGetString(attribute, 0, nullptr);
  if (name == "notify-lease-duration") subscription.leaseDuration = ippGetInteger(attribute, 0);
  if (name == "notify-events") {
    for (int at = 0; at < ippGetCount(attribute); ++at)
      subscription.events.emplace_back(ippGetString(attribute, at, nullptr));
  }
}

}  // namespace

std::vector<Subscription> AllSubscriptions(http_t* connection) {
  ipp_t* request = ServerRequest(IPP_OP_GET_SUBSCRIPTIONS);
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-subscriptions", 0);
  const char* wanted[] = {"notify-subscription-id", "notify-subscriber-user-name", "notify-recipient-uri",
                          "notify-events", "notify-lease-duration"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
  const LibCups::Ipp response = Send(connection, request, "list its subscriptions");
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
    Take(attribute, subscriptions.back());
  }
  return subscriptions;
}

void CancelSubscription(http_t* connection, int id) {
  ipp_t* request = ServerRequest(IPP_OP_CANCEL_SUBSCRIPTION);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
  Send(connection, request, "cancel subscription " + std::to_string(id));
}

}  // namespace AgentUnix::SchedulerRequests
