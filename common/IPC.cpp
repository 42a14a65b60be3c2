#include "common/IPC.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/Constants.h"
#include "common/Json.h"
#include "common/Log.h"
#include "common/QueryComponent.h"

// What each call makes of the three ways an exchange can end (ExchangeResult::Kind):
//   - no answer stays what it always was: BillingExists and BackendAction throw, CupsJob lets
//     the job go on, the calls that read nothing return;
//   - an answer that came but broke a bound, or whose head cannot be read, counts as an answer
//     that cannot be read: CupsJob holds the job back, as for any answer it cannot read;
//     BillingExists is true only for a readable status-200 answer, so it is false and the job
//     gets reported; BackendAction throws, as for any answer that is not a status 200; the calls
//     that read nothing return.
namespace AgentUnix::IPC {
namespace {

// The job id goes into the query as one percent-encoded component, so no byte of it can add a
// parameter or cut the target short.
std::string JobTarget(const char* api, const std::string& jobId) {
  return fmt::format("{}?jobId={}", api, EncodeQueryComponent(jobId));
}

// A request within the bounds of every call but the job's report, which waits longer.
ServiceRequest Request(const char* method, std::string target) {
  ServiceRequest request;
  request.method = method;
  request.target = std::move(target);
  request.readTimeoutSeconds = Constants::serviceReadTimeoutSeconds;
  request.deadlineSeconds = Constants::serviceDeadlineSeconds;
  return request;
}

ServiceRequest Get(std::string target, bool readBody) {
  ServiceRequest request = Request("GET", std::move(target));
  request.readBody = readBody;
  return request;
}

ServiceRequest Post(std::string target) { return Request("POST", std::move(target)); }

ServiceRequest AtMost(ServiceRequest request, std::time_t atMostSeconds) {
  if (atMostSeconds > 0) {
    request.readTimeoutSeconds = std::min(request.readTimeoutSeconds, atMostSeconds);
    request.deadlineSeconds = std::min(request.deadlineSeconds, atMostSeconds);
  }
  return request;
}

ServiceRequest PostDocument(const char* api, std::string document) {
  ServiceRequest request = Post(api);
  request.body = std::move(document);
  request.contentType = "application/json";
  return request;
}

// The job's report with the document given, within the report's own timeouts.
JobReportAnswer Report(std::string document, std::time_t atMostSeconds) {
  ServiceRequest request = PostDocument(Constants::cupsJobApi, std::move(document));
  request.readTimeoutSeconds = Constants::cupsJobReadTimeoutSeconds;
  request.deadlineSeconds = Constants::cupsJobDeadlineSeconds;
  request.readBody = true;
  Log::Debug(" POST {}: {}", Constants::cupsJobApi, request.body);
  const ExchangeResult result = Exchange(AtMost(std::move(request), atMostSeconds));
  switch (result.kind) {
    case ExchangeResult::Kind::NoAnswer:
      Log::Error(" CupsJob error: {}", result.errorCode);
      return {JobReportAnswer::Decision::NoAnswer, DescribeFailure(result)};
    case ExchangeResult::Kind::BeyondBounds:
      Log::Error(" CupsJob error: {}", result.cause);
      return {JobReportAnswer::Decision::Unreadable, DescribeFailure(result)};
    case ExchangeResult::Kind::Answered:
      break;
  }
  return ReadJobReportAnswer(result.status, result.body);
}

}  // namespace

std::string CallErrorText(const char* call, int errorCode) { return fmt::format("{} error: {}", call, errorCode); }

KnownJobAnswer AskBillingExists(const std::string& jobId, std::time_t atMostSeconds) {
  const std::string target = JobTarget(Constants::billingExistsApi, jobId);
  Log::Debug(" GET {}", target);
  const ExchangeResult result = Exchange(AtMost(Get(target, false), atMostSeconds));
  switch (result.kind) {
    case ExchangeResult::Kind::NoAnswer:
      return {KnownJobAnswer::Kind::NoAnswer, result.errorCode, DescribeFailure(result)};
    case ExchangeResult::Kind::BeyondBounds:
      return {KnownJobAnswer::Kind::BeyondBounds, 0, DescribeFailure(result)};
    case ExchangeResult::Kind::Answered:
      break;
  }
  return {result.status == 200 ? KnownJobAnswer::Kind::Known : KnownJobAnswer::Kind::NotKnown, 0, {}};
}

bool BillingExists(const std::string& jobId) {
  const KnownJobAnswer answer = AskBillingExists(jobId);
  if (answer.kind == KnownJobAnswer::Kind::NoAnswer) {
    throw ServiceCallError("BillingExists", answer.errorCode);
  }
  return answer.kind == KnownJobAnswer::Kind::Known;
}

std::string BackendAction(const std::string& jobId) {
  const std::string target = JobTarget(Constants::backendActionApi, jobId);
  Log::Debug(" GET {}", target);
  ExchangeResult result = Exchange(Get(target, true));
  if (result.kind != ExchangeResult::Kind::Answered || result.status != 200) {
    throw ServiceCallError("BackendAction", result.errorCode);
  }
  return std::move(result.body);
}

JobReportAnswer ReportCupsJob(const sCupsJob& job) { return Report(Json::Serialize(job), 0); }

JobReportAnswer ReportCupsRun(const sCupsJob& job, const sCupsRun& run, std::time_t atMostSeconds) {
  return Report(Json::Serialize(job, run), atMostSeconds);
}

bool CupsJob(const sCupsJob& job) { return ReportCupsJob(job).HoldsJobBack(); }

void CancelJob(const sCupsJob& job) {
  const ServiceRequest request = PostDocument(Constants::cancelJobApi, Json::Serialize(job));
  Log::Debug(" POST {}: {}", Constants::cancelJobApi, request.body);
  Exchange(request);
}

void EndCupsJob(const std::string& jobId, int exitCode) {
  Log::Debug(" POST {}", Constants::endCupsJobApi);
  Exchange(Post(fmt::format("{}&exitCode={}", JobTarget(Constants::endCupsJobApi, jobId), exitCode)));
}

ExchangeResult CupsChange() {
  Log::Debug(" POST {}", Constants::cupsChangeApi);
  return Exchange(Post(Constants::cupsChangeApi));
}

}  // namespace AgentUnix::IPC
