#include "IPC.h"

#include "Constants.h"
#include "CupsJobAnswer.h"
#include "Json.h"
#include "Log.h"
#include "QueryComponent.h"
#include "ServiceExchange.h"

// What each call makes of the three ways an exchange can end (ServiceAnswer::Kind):
//   - no answer (Missing) stays what it always was: BillingExists and BackendAction throw,
//     CupsJob lets the job go on, the calls that read nothing return;
//   - an answer that came but broke a bound (Unreadable) counts as an answer that cannot be
//     read: CupsJob holds the job back, as for any answer it cannot read; BillingExists is
//     true only for a readable status-200 answer, so it is false and the job gets reported;
//     BackendAction throws, as for any answer that is not a readable status 200; the calls
//     that read nothing return.
namespace AgentUnix::IPC {
namespace {

// The job id goes into the query as one percent-encoded component, so no byte of it can add a
// parameter or cut the target short.
std::string JobTarget(const char* api, const std::string& jobId) {
  return fmt::format("{}?jobId={}", api, EncodeQueryComponent(jobId));
}

ServiceRequest Get(std::string target, bool keepBody) {
  ServiceRequest request;
  request.target = std::move(target);
  request.readTimeoutSeconds = Constants::serviceReadTimeoutSeconds;
  request.keepBody = keepBody;
  return request;
}

ServiceRequest Post(std::string target) {
  ServiceRequest request;
  request.method = "POST";
  request.target = std::move(target);
  request.readTimeoutSeconds = Constants::serviceReadTimeoutSeconds;
  return request;
}

ServiceRequest PostDocument(const char* api, std::string document) {
  ServiceRequest request = Post(api);
  request.body = std::move(document);
  request.contentType = "application/json";
  return request;
}

}  // namespace

ServiceCallError::ServiceCallError(const char* call, ServiceAnswer answer)
    : std::runtime_error(fmt::format("{} error: {}", call, answer.errorCode)), answer_(std::move(answer)) {}

bool BillingExists(const std::string& jobId) { return AskBillingExists(jobId).yes; }

Verdict AskBillingExists(const std::string& jobId) {
  const std::string target = JobTarget(Constants::billingExistsApi, jobId);
  Log::Debug(" GET {}", target);
  ServiceAnswer answer = Exchange(Get(target, false));
  if (answer.kind == ServiceAnswer::Kind::Missing) {
    throw ServiceCallError("BillingExists", std::move(answer));
  }
  const bool known = answer.kind == ServiceAnswer::Kind::Readable && answer.status == 200;
  return {known, std::move(answer)};
}

std::string BackendAction(const std::string& jobId) {
  const std::string target = JobTarget(Constants::backendActionApi, jobId);
  Log::Debug(" GET {}", target);
  ServiceAnswer answer = Exchange(Get(target, true));
  if (answer.kind != ServiceAnswer::Kind::Readable || answer.status != 200) {
    throw ServiceCallError("BackendAction", std::move(answer));
  }
  return std::move(answer.body);
}

bool CupsJob(const sCupsJob& job) { return ReportCupsJob(job).yes; }

Verdict ReportCupsJob(const sCupsJob& job) {
  ServiceRequest request = PostDocument(Constants::cupsJobApi, Json::Serialize(job));
  request.readTimeoutSeconds = Constants::cupsJobReadTimeoutSeconds;
  request.keepBody = true;
  Log::Debug(" POST {}: {}", Constants::cupsJobApi, request.body);
  ServiceAnswer answer = Exchange(request);
  switch (answer.kind) {
    case ServiceAnswer::Kind::Missing:
      Log::Error(" CupsJob error: {}", answer.errorCode);
      return {false, std::move(answer)};
    case ServiceAnswer::Kind::Unreadable:
      Log::Error(" CupsJob error: {}", answer.cause);
      return {true, std::move(answer)};
    case ServiceAnswer::Kind::Readable:
      break;
  }
  JobDecision decision = ReadJobDecision(answer.status, answer.body);
  if (decision.unreadable) {
    answer.kind = ServiceAnswer::Kind::Unreadable;
    answer.cause = std::move(*decision.unreadable);
  }
  return {decision.holdBack, std::move(answer)};
}

void CancelJob(const sCupsJob& job) {
  const ServiceRequest request = PostDocument(Constants::cancelJobApi, Json::Serialize(job));
  Log::Debug(" POST {}: {}", Constants::cancelJobApi, request.body);
  Exchange(request);
}

void EndCupsJob(const std::string& jobId, int exitCode) {
  Log::Debug(" POST {}", Constants::endCupsJobApi);
  Exchange(Post(fmt::format("{}&exitCode={}", JobTarget(Constants::endCupsJobApi, jobId), exitCode)));
}

ServiceAnswer CupsChange() {
  Log::Debug(" POST {}", Constants::cupsChangeApi);
  return Exchange(Post(Constants::cupsChangeApi));
}

}  // namespace AgentUnix::IPC
