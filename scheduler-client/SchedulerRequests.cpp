#include "scheduler-client/SchedulerRequests.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstring>

#include "scheduler-client/LibCups.h"

namespace AgentUnix::SchedulerRequests {
namespace {

ipp_t* ServerRequest(ipp_op_t operation) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

template <std::size_t count>
void AskFor(ipp_t* request, const char* const (&attributes)[count]) {
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(count), nullptr,
                attributes);
}

// Why no answer came: the connection's own error when it has one ("Connection timed out").
std::string NoAnswerCause(http_t* connection) {
  const int error = httpError(connection);
  if (error != 0) return std::strerror(error);
  const char* text = cupsLastErrorString();
  return text != nullptr && text[0] != '\0' && std::strcmp(text, "Success") != 0 ? text : "no answer came";
}

// A refusal at the HTTP level (the request needs an authentication the program cannot give, or is
// forbidden) is an answer, though it comes without an IPP message.
bool RefusedOverHttp(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
         status == IPP_STATUS_ERROR_NOT_AUTHORIZED;
}

// The scheduler's refusal of the request, in its own words where it gave some.
[[noreturn]] void ThrowRefused(const std::string& what, ipp_status_t status) {
  const char* text = cupsLastErrorString();
  throw RequestFailed(what, text != nullptr ? text : ippErrorString(status), true);
}

LibCups::Ipp AnyAnswer(http_t* connection, ipp_t* request, const std::string& what) {
  LibCups::Ipp response(cupsDoRequest(connection, request, "/"));
  if (!response && RefusedOverHttp(cupsLastError())) ThrowRefused(what, cupsLastError());
  if (!response) throw RequestFailed(what, NoAnswerCause(connection), false);
  return response;
}

// The answer; "not found" is the scheduler's answer when it holds nothing of the kind.
LibCups::Ipp Send(http_t* connection, ipp_t* request, const std::string& what) {
  LibCups::Ipp response = AnyAnswer(connection, request, what);
  const ipp_status_t status = cupsLastError();
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) ThrowRefused(what, status);
  return response;
}

std::string Described(const std::string& request, const std::string& cause, bool answered) {
  return (answered ? "the scheduler refused to " : "the scheduler did not answer the request to ") + request + ": " +
         cause;
}

}  // namespace

RequestFailed::RequestFailed(const std::string& request, const std::string& cause, bool answered)
    : std::runtime_error(Described(request, cause, answered)), request_(request), cause_(cause), answered_(answered) {}

void Probe(http_t* connection) {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  AnyAnswer(connection, request, "name its default queue");
}

std::vector<Subscription> AllSubscriptions(http_t* connection) {
  ipp_t* request = ServerRequest(IPP_OP_GET_SUBSCRIPTIONS);
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-subscriptions", 0);
  constexpr const char* wanted[] = {"notify-subscription-id", "notify-subscriber-user-name", "notify-recipient-uri",
                                    "notify-events", "notify-lease-duration"};
  AskFor(request, wanted);
  const LibCups::Ipp response = Send(connection, request, "list its subscriptions");
  return SchedulerAnswers::SubscriptionsIn(response.get());
}

void CancelSubscription(http_t* connection, int id) {
  ipp_t* request = ServerRequest(IPP_OP_CANCEL_SUBSCRIPTION);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
  Send(connection, request, "cancel subscription " + std::to_string(id));
}

void CancelJobForItsOwner(http_t* connection, int jobId, const std::string& owner) {
  ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
  const std::string job = "ipp://localhost/jobs/" + std::to_string(jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, job.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, owner.c_str());
  Send(connection, request, "cancel job " + std::to_string(jobId));
}

std::vector<Printer> AllPrinters(http_t* connection) {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  constexpr const char* wanted[] = {"printer-name",           "device-uri",
                                    "printer-state",          "printer-is-accepting-jobs",
                                    "printer-state-reasons",  "printer-state-message",
                                    "printer-make-and-model", "printer-op-policy"};
  AskFor(request, wanted);
  const LibCups::Ipp response = Send(connection, request, "list its queues");
  return SchedulerAnswers::PrintersIn(response.get());
}

std::map<int, ipp_jstate_t> AllJobStates(http_t* connection) {
  ipp_t* request = ServerRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 0);
  constexpr const char* wanted[] = {"job-id", "job-state"};
  AskFor(request, wanted);
  const LibCups::Ipp response = Send(connection, request, "list its jobs");
  return SchedulerAnswers::JobStatesIn(response.get());
}

std::vector<Job> JobsNotEnded(http_t* connection) {
  ipp_t* request = ServerRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 0);
  constexpr const char* wanted[] = {"job-id", "job-state", "job-printer-uri", "job-printer-state-message"};
  AskFor(request, wanted);
  const LibCups::Ipp response = Send(connection, request, "list its jobs");
  return SchedulerAnswers::JobsIn(response.get());
}

}  // namespace AgentUnix::SchedulerRequests
