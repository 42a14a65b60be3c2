// What a job costs on its road through zrk-filter, on an open queue and on a strict one, against
// the stand-in service on the private loopback, which knows no job and lets every reported one go
// on: a PDF of SIZE bytes (1048576 by default), RUNS jobs on each road (21 by default). Prints per
// road the fastest, the median and the slowest time of a job, from the filter's start to its end,
// and the requests and the bytes a job sent the service. FILTER=path measures that program
// instead of the built one. Not a test: it fails on nothing. bench/strict-road runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AgentStandIn.h"
#include "BenchSettings.h"
#include "FilterJob.h"
#include "ProductConstants.h"
#include "RandomJobData.h"

namespace {

using namespace ZrkTest;

void MeasureRoad(const char* road, const std::string& ppd) {
  AgentStandIn agent;
  agent.SetAnswer(billingExistsApi, Answer::Status(404));
  agent.SetAnswer(cupsJobApi, Answer::Json(R"({"Cancel":false})"));
  FilterJob job;
  job.data = "%PDF-1.4\n" + RandomJobData(static_cast<std::size_t>(Setting("SIZE", 1048576)));
  job.extraEnvironment = {"PPD=" + ppd, "CUPS_FILETYPE=document"};
  ProcessSpec spec = job.Spec();
  if (const char* other = std::getenv("FILTER")) spec.program = other;

  const long runs = Setting("RUNS", 21);
  std::vector<double> milliseconds;
  for (long run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = Child(spec).Wait(std::chrono::seconds(60));
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (result.exitStatus != 0 || result.output != job.data)
      std::printf("  run %ld: the job did not go on whole\n", run);
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  std::size_t bytes = 0;
  for (const auto& request : agent.Requests()) bytes += request.body.size() + request.target.size();
  std::printf(
      "%-14s %7.2f ms fastest, %7.2f ms median, %7.2f ms slowest; %.1f requests, %zu bytes of targets and bodies a "
      "job\n",
      road, milliseconds.front(), milliseconds[milliseconds.size() / 2], milliseconds.back(),
      static_cast<double>(agent.Requests().size()) / static_cast<double>(runs), bytes / static_cast<std::size_t>(runs));
}

TEST(StrictRoad, Costs) {
  MeasureRoad("open queue", std::string(ZRK_SOURCE_DIR) + "/filter/zrk-print-agent.ppd");
  MeasureRoad("strict queue", ZRK_STRICT_PPD_PATH);
}

}  // namespace
