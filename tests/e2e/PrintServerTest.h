#pragma once

#include <gmock/gmock.h>

#include <iostream>
#include <string>
#include <vector>

#include "Files.h"
#include "JobDocumentMember.h"
#include "LogLines.h"
#include "PrintServer.h"

namespace ZrkTest {

// A print server with a zrk:// queue "Office", whose service does not know any job yet and lets
// every reported job go on; its scheduler logs at logLevel. A case that failed shows the
// scheduler's error_log, where the filters' and the notifier's lines are.
class PrintServerTest : public ::testing::Test {
 protected:
  explicit PrintServerTest(const std::string& logLevel = "debug")
      : PrintServerTest(CupsScheduler::Settings{logLevel}) {}
  explicit PrintServerTest(const CupsScheduler::Settings& settings) : server(settings) {
    server.agent.SetAnswer(billingExistsApi, Answer::Status(404));
    server.agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
    server.AddQueue("Office", "zrk://office");
  }

  void TearDown() override {
    const std::string errorLog = CupsScheduler::ErrorLogPath();
    if (HasFailure() && Exists(errorLog))
      std::cout << "error_log of the failed case:\n" << Abridged(ReadFile(errorLog));
  }

  // Writes the bytes to a file of the scratch folder and returns its path.
  static std::string Document(const std::string& name, const std::string& content) {
    std::string path = ScratchFolder() + "/" + name;
    WriteFile(path, content);
    return path;
  }

  // The job documents the service received for the job.
  std::vector<std::string> ReportsOf(int jobId) const {
    std::vector<std::string> reports;
    for (const auto& request : server.agent.RequestsTo(cupsJobApi)) {
      if (DocumentMember(request.body, "JobId") == std::to_string(jobId)) reports.push_back(request.body);
    }
    return reports;
  }

  PrintServer server;
};

}  // namespace ZrkTest
