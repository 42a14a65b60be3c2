/*
 * Asks the scheduler over IPP for its subscriptions, queues and job states, and cancels
 * subscriptions. Each public function builds a request and passes it with an open connection to
 * Send, which throws RequestFailed when no answer comes or the scheduler refuses. The two list
 * functions hand the answer to Groups, which cuts it into objects and has the Take overload for
 * the object's type read one attribute at a time. "Not found" counts as an answer with nothing in
 * it rather than as a failure.
 */
#include "scheduler/SchedulerRequests.h"

#include <cups/cups.h>
#include <cups/ipp.h>

#include <cerrno>
#include <cstring>

#include "scheduler/LibCups.h"

namespace AgentUnix::SchedulerRequests {
namespace {

// The URI names the scheduler itself, not one of its queues. The caller owns the request until
// Send passes it to cupsDoRequest, which frees it even on failure.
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
  // A null, empty or "Success" text explains nothing, so a fixed one takes its place.
  return text != nullptr && text[0] != '\0' && std::strcmp(text, "Success") != 0 ? text : "no answer came";
}

// The answer; "not found" is the scheduler's answer when it holds nothing of the kind.
LibCups::Ipp Send(http_t* connection, ipp_t* request, const std::string& what) {
  LibCups::Ipp response(cupsDoRequest(connection, request, "/"));
  if (!response) {
    throw RequestFailed("the scheduler did not answer the request to " + what + ": " + NoAnswerCause(connection),
                        false);
  }
  // The next request replaces this status, so it is read right after its own. Successes run from
  // 0x0000 to 0x0007; forbidden, 0x0401, throws, while not found, 0x0406, passes.
  const ipp_status_t status = cupsLastError();
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
    throw RequestFailed("the scheduler refused to " + what + ": " + cupsLastErrorString(), true);
  }
  return response;
}

// Attributes of other names are ignored, and a field whose attribute is absent keeps its default,
// such as -1 for leaseDuration.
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

void Take(ipp_attribute_t* attribute, Printer& printer) {
  const std::string name = ippGetName(attribute);
  if (name == "printer-name") printer.name = ippGetString(attribute, 0, nullptr);
  if (name == "device-uri") printer.deviceUri = ippGetString(attribute, 0, nullptr);
  if (name == "printer-state") printer.state = static_cast<ipp_pstate_t>(ippGetInteger(attribute, 0));
  if (name == "printer-is-accepting-jobs") printer.acceptingJobs = ippGetBoolean(attribute, 0) != 0;
  if (name == "printer-state-message") printer.stateMessage = ippGetString(attribute, 0, nullptr);
  if (name == "printer-state-reasons") {
    for (int at = 0; at < ippGetCount(attribute); ++at)
      printer.stateReasons.emplace_back(ippGetString(attribute, at, nullptr));
  }
}

// The answer's groups of the tag, one object each: the scheduler parts them by separators.
template <typename Object>
std::vector<Object> Groups(ipp_t* response, ipp_tag_t tag) {
  std::vector<Object> objects;
  // libcups hands out separators as attributes without a name. For operation attributes,
  // separator, id 3, events, separator, id 4, the flag is true on reaching id 3 and id 4, so two
  // objects result.
  bool groupEnded = true;
  for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute != nullptr;
       attribute = ippNextAttribute(response)) {
    if (ippGetGroupTag(attribute) != tag || ippGetName(attribute) == nullptr) {
      groupEnded = true;
      continue;
    }
    // The object must exist before Take runs, as back() on an empty vector is undefined.
    if (groupEnded) objects.emplace_back();
    groupEnded = false;
    Take(attribute, objects.back());
  }
  return objects;
}

}  // namespace

std::vector<Subscription> AllSubscriptions(http_t* connection) {
  ipp_t* request = ServerRequest(IPP_OP_GET_SUBSCRIPTIONS);
  // False asks for the subscriptions of other users too, not just the requesting user's.
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-subscriptions", 0);
  const char* wanted[] = {"notify-subscription-id", "notify-subscriber-user-name", "notify-recipient-uri",
                          "notify-events", "notify-lease-duration"};
  // The 5 is the length of wanted and must change with it.
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
  const LibCups::Ipp response = Send(connection, request, "list its subscriptions");
  // The objects hold their own copies of the strings, so they outlive the response, which is freed
  // on return.
  return Groups<Subscription>(response.get(), IPP_TAG_SUBSCRIPTION);
}

void CancelSubscription(http_t* connection, int id) {
  ipp_t* request = ServerRequest(IPP_OP_CANCEL_SUBSCRIPTION);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
  // An id that is already gone is answered with "not found", which Send lets pass, so cancelling
  // it again does not throw.
  Send(connection, request, "cancel subscription " + std::to_string(id));
}

std::vector<Printer> AllPrinters(http_t* connection) {
  // This operation addresses the whole scheduler and takes no printer-uri, so ServerRequest is not
  // used.
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  const char* wanted[] = {"printer-name",          "device-uri",           "printer-state", "printer-is-accepting-jobs",
                          "printer-state-reasons", "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 6, nullptr, wanted);
  const LibCups::Ipp response = Send(connection, request, "list its queues");
  return Groups<Printer>(response.get(), IPP_TAG_PRINTER);
}

std::optional<ipp_jstate_t> JobState(http_t* connection, int jobId) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
  const LibCups::Ipp response = Send(connection, request, "tell the state of job " + std::to_string(jobId));
  ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
  // For an unknown job, Send returns the "not found" answer, which holds no job-state and ends
  // here as nullopt.
  if (state == nullptr) return std::nullopt;
  return static_cast<ipp_jstate_t>(ippGetInteger(state, 0));
}

}  // namespace AgentUnix::SchedulerRequests
