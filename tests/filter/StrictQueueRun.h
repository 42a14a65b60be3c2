#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>

#include "AgentStandIn.h"
#include "Files.h"
#include "FilterJob.h"
#include "JobDocumentMember.h"
#include "ProductConstants.h"
#include "SamplePdf.h"
#include "SpoolFolder.h"

namespace ZrkTest {

// The filter on a queue made from the strict accounting model, run as the scheduler runs it (the
// queue's PPD named in PPD), against the stand-in service, which knows no job and lets every
// reported one go on.
class StrictQueueTest : public ::testing::Test {
 protected:
  StrictQueueTest() {
    job.data = SamplePdf("strict");
    job.extraEnvironment = {"PPD=" + std::string(ZRK_STRICT_PPD_PATH), "CUPS_FILETYPE=document"};
    agent.emplace();
    agent->SetAnswer(billingExistsApi, Answer::Status(404));
    agent->SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
  }

  ProcessResult RunFilter(std::chrono::seconds timeout = std::chrono::seconds(60)) const {
    return Child(job.Spec()).Wait(timeout);
  }
  std::size_t CallsTo(const char* path) const { return agent->RequestsTo(path).size(); }
  // The member of the index-th report.
  std::string Reported(const std::string& key, std::size_t index = 0) const {
    return DocumentMember(agent->RequestTo(cupsJobApi, index).body, key);
  }

  // The private namespace's own /etc/cups, where the filter reads the scheduler's MaxJobTime.
  static void SetMaxJobTime(const std::string& value) {
    WriteFile("/etc/cups/cupsd.conf", "LogLevel warn\nMaxJobTime " + value + "\n", 0644);
  }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
  }
  // A run's id as the report carries it: 128 random bits in hexadecimal.
  static bool IsRunId(const std::string& text) { return std::regex_match(text, std::regex("[0-9a-f]{32}")); }

  FilterJob job;
  std::optional<AgentStandIn> agent;
};

}  // namespace ZrkTest
