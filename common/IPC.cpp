#include "IPC.h"

#include <httplib.h>

#include <memory>
#include <stdexcept>

#include "Constants.h"
#include "CupsJobAnswer.h"
#include "Json.h"
#include "Log.h"
#include "QueryComponent.h"

namespace AgentUnix::IPC {
namespace {

// One client per call: the connection lives and dies with it.
std::unique_ptr<httplib::Client> MakeClient(std::time_t readTimeoutSeconds) {
  auto client = std::make_unique<httplib::Client>(Constants::serviceHttpUrl);
  client->set_read_timeout(readTimeoutSeconds, 0);
  return client;
}

int ErrorCode(const httplib::Result& result) { return static_cast<int>(result.error()); }

// The job id goes into the query as one percent-encoded component, so no byte of it can add a
// parameter or cut the target short.
std::string JobTarget(const char* api, const std::string& jobId) {
  return fmt::format("{}?jobId={}", api, EncodeQueryComponent(jobId));
}

}  // namespace

bool BillingExists(const std::string& jobId) {
  const std::string target = JobTarget(Constants::billingExistsApi, jobId);
  Log::Debug(" GET {}", target);
  const auto result = MakeClient(Constants::serviceReadTimeoutSeconds)->Get(target);
  if (!result) {
    throw std::runtime_error(fmt::format("BillingExists error: {}", ErrorCode(result)));
  }
  return result->status == 200;
}

std::string BackendAction(const std::string& jobId) {
  const std::string target = JobTarget(Constants::backendActionApi, jobId);
  Log::Debug(" GET {}", target);
  const auto result = MakeClient(Constants::serviceReadTimeoutSeconds)->Get(target);
  if (!result || result->status != 200) {
    throw std::runtime_error(fmt::format("BackendAction error: {}", ErrorCode(result)));
  }
  return result->body;
}

bool CupsJob(const sCupsJob& job) {
  const std::string document = Json::Serialize(job);
  Log::Debug(" POST {}: {}", Constants::cupsJobApi, document);
  const auto result =
      MakeClient(Constants::cupsJobReadTimeoutSeconds)->Post(Constants::cupsJobApi, document, "application/json");
  if (!result) {
    Log::Error(" CupsJob error: {}", ErrorCode(result));
    return false;
  }
  return HoldsJobBack(result->status, result->body);
}

void CancelJob(const sCupsJob& job) {
  const std::string document = Json::Serialize(job);
  Log::Debug(" POST {}: {}", Constants::cancelJobApi, document);
  MakeClient(Constants::serviceReadTimeoutSeconds)->Post(Constants::cancelJobApi, document, "application/json");
}

void EndCupsJob(const std::string& jobId, int exitCode) {
  Log::Debug(" POST {}", Constants::endCupsJobApi);
  const std::string target = fmt::format("{}&exitCode={}", JobTarget(Constants::endCupsJobApi, jobId), exitCode);
  MakeClient(Constants::serviceReadTimeoutSeconds)->Post(target);
}

void CupsChange() {
  Log::Debug(" POST {}", Constants::cupsChangeApi);
  MakeClient(Constants::serviceReadTimeoutSeconds)->Post(Constants::cupsChangeApi);
}

}  // namespace AgentUnix::IPC
