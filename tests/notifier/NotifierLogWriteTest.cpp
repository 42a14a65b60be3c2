// Every log line of the real zrk-notifier reaches standard error in one write, text and line
// feed together, seen with strace.
#include <gmock/gmock.h>

#include "AgentStandIn.h"
#include "Files.h"
#include "Notifications.h"
#include "NotifierRun.h"
#include "ProductConstants.h"
#include "RunTrace.h"
#include "Strace.h"

namespace ZrkTest {
namespace {

TEST(NotifierLogWrite, EachLineIsOneWrite) {
  AgentStandIn service;
  ProcessSpec spec = NotifierSpec();
  // The first event leads to a report and the second does not, so the lines cover both ways
  // through the notifier.
  spec.input = Event("printer-added", 1).Bytes() + Event("job-completed", 2).Bytes();
  const std::string trace = ScratchFolder() + "/trace";

  const ProcessResult result = ZrkTest::Run(UnderStrace(spec, StderrWriteOptions(), trace));
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  const std::vector<TracedWrite> writes = StderrWrites(trace);
  std::vector<std::string> lines;
  std::string written;
  for (const TracedWrite& write : writes) {
    // Cuts off the start of the line up to the first blank at offset 13 or later and keeps that
    // blank, as the expected texts begin with one. A write with no such blank makes substr throw
    // and fails the test.
    lines.push_back(write.bytes.substr(write.bytes.find(' ', 13)));
    written += write.bytes;
  }
  EXPECT_THAT(lines,
              testing::ElementsAre(" [notifier] Starting zrk-notifier\n", " [notifier] Received event printer-added\n",
                                   std::string(" POST ") + cupsChangeApi + "\n",
                                   " [notifier] Received event job-completed\n", " [notifier] IPP_ERROR\n"));
  // Ties the trace to the captured log: no write was missed or counted twice.
  EXPECT_EQ(written, result.errors);
}

}  // namespace
}  // namespace ZrkTest
