#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "AdministratorView.h"
#include "AgentStandIn.h"
#include "CupsScheduler.h"
#include "DocumentedNumbers.h"
#include "PrintServer.h"

namespace ZrkTest {

// The administrator's print server with a queue "Strict" made from the strict accounting model,
// beside the open queue "Office".
class StrictQueueServerTest : public AdministratorViewTest {
 protected:
  explicit StrictQueueServerTest(const CupsScheduler::Settings& settings = CupsScheduler::Settings{"warn"})
      : AdministratorViewTest(settings) {
    server.AddQueue("Strict", "zrk://strict", PrintServer::StrictPpd());
  }

  // The service back on its port after an outage (server.agent stopped), answering as the print
  // server's did: it knows no job and lets every reported one go on.
  static std::unique_ptr<AgentStandIn> ServiceBack() {
    return std::make_unique<AgentStandIn>(std::map<std::string, Answer>{
        {billingExistsApi, Answer::Status(404)}, {cupsJobApi, Answer::Json(R"({"Cancel":false})")}});
  }

  // Polls the job's status (job-printer-state-message) until it holds the text.
  static bool WaitForJobMessage(int job, const std::string& text,
                                std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (CupsScheduler::JobPrinterStateMessage(job).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  // The line a job writes as it begins to wait for a service that is down.
  static std::string WaitBegins(int job) {
    return "Job " + std::to_string(job) +
           " on Strict waits since [0-9-]+ [0-9:]+ [-+][0-9]+ for the print agent service, asked again every " +
           Documented::SecondsText(Documented::strictRetry) +
           "; its queue accounts strictly, so the job prints only once the service has decided: the print agent "
           "service at 127\\.0\\.0\\.1:56564 refused the connection";
  }
  static std::string WaitEnds(int job) {
    return "Job " + std::to_string(job) + " on Strict waits no longer: the print agent service answered after [0-9]+ s";
  }
};

}  // namespace ZrkTest
