// The service's answer to the job report as the filter decides on it. Read from a status and body
// that came within the bounds: the decision, and why an answer cannot be read in the
// administrator's words. Over real HTTP against the stand-in service: answers whose JSON nests
// arrays or objects very deeply. The JSON reader descends one call per level, so such an answer
// once ran the filter out of stack; now a nesting deeper than the limit is refused unread and
// holds the job back, and anything up to the limit is read as before.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AgentStandIn.h"
#include "DocumentedNumbers.h"
#include "JobRecords.h"
#include "LogLines.h"
#include "ProductConstants.h"
#include "ProductPrinters.h"
#include "RowName.h"
#include "TextMatchers.h"

#include "common/IPC.h"
#include "common/JobReportAnswer.h"
#include "common/Json.h"

namespace {

using AgentUnix::sCupsJob;
using AgentUnix::IPC::JobReportAnswer;
using Decision = JobReportAnswer::Decision;
using ZrkTest::AgentStandIn;
using ZrkTest::Answer;
using ZrkTest::cupsJobApi;
using ZrkTest::ExpectedLog;
using ZrkTest::Lines;
using ZrkTest::LinesAre;
using ZrkTest::Documented::answerNestingLimit;

const std::string unreadable = "the print agent service at 127.0.0.1:56564 sent an answer that cannot be read: ";

// An answer as it is read, and the log lines of its reading.
struct ReadingCase : ZrkTest::Row {
  int status;
  std::string body;
  Decision decision;
  std::string complaint;  // the reader's, for an answer that cannot be read
};

class ReportAnswerReading : public testing::TestWithParam<ReadingCase> {};

TEST_P(ReportAnswerReading, DecidesOrSaysWhyItCannot) {
  const ReadingCase& row = GetParam();
  testing::internal::CaptureStderr();
  const JobReportAnswer answer = AgentUnix::IPC::ReadJobReportAnswer(row.status, row.body);
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(answer.decision, row.decision);
  EXPECT_EQ(answer.failure, row.complaint.empty() ? "" : unreadable + row.complaint);
  ExpectedLog expected(getpid());
  expected.Debug(" CupsJob status: " + std::to_string(row.status));
  if (row.status == 200) expected.Debug(" CupsJob Response: " + row.body);
  if (!row.complaint.empty()) expected.Error(" CupsJob error: " + row.complaint);
  EXPECT_THAT(Lines(log), LinesAre(Lines(expected.Text())));
}

INSTANTIATE_TEST_SUITE_P(Answers, ReportAnswerReading,
                         testing::Values(ReadingCase{"GoOn", 200, R"({"Cancel":false})", Decision::GoOn, ""},
                                         ReadingCase{"HoldBack", 200, R"({"Cancel":true})", Decision::HoldBack, ""},
                                         ReadingCase{"OtherStatusWhateverTheBody", 404, R"({"Cancel":false})",
                                                     Decision::HoldBack, ""},
                                         ReadingCase{"NoCancelMember", 200, R"({"Result":{"Cancel":false}})",
                                                     Decision::Unreadable, "No such node (Cancel)"},
                                         ReadingCase{"NoJson", 200, "Cancel=false", Decision::Unreadable,
                                                     "<unspecified file>(1): expected value"},
                                         ReadingCase{"NestedTooDeep", 200, std::string(answerNestingLimit + 1, '['),
                                                     Decision::Unreadable, ZrkTest::Documented::nestingBound}),
                         ZrkTest::RowName());

sCupsJob Job() { return ZrkTest::RecordOf({}); }

// {"Cancel":false,"Deep":[[...]]} with the whole answer nested depth levels deep.
std::string NestedAnswer(std::size_t depth) {
  return R"({"Cancel":false,"Deep":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

struct DeepCase : ZrkTest::Row {
  std::string body;
  bool heldBack;
  bool refusedAsTooDeep;
};

class DeepAnswer : public testing::TestWithParam<DeepCase> {};

TEST_P(DeepAnswer, IsReadUpToTheLimitAndRefusedBeyond) {
  const DeepCase& row = GetParam();
  AgentStandIn service;
  service.SetAnswer(cupsJobApi, Answer::Json(row.body));
  const sCupsJob job = Job();
  testing::internal::CaptureStderr();
  const bool heldBack = AgentUnix::IPC::CupsJob(job);
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(heldBack, row.heldBack);
  ExpectedLog expected(getpid());
  expected.Debug(std::string(" POST ") + cupsJobApi + ": " + AgentUnix::Json::Serialize(job))
      .Debug(" CupsJob status: 200")
      .Debug(" CupsJob Response: " + row.body);
  if (row.refusedAsTooDeep) {
    expected.Error(" CupsJob error: " + ZrkTest::Documented::nestingBound);
  }
  EXPECT_THAT(Lines(log), LinesAre(Lines(expected.Text())));
}

// A hundred thousand objects, each the "Cancel" of the one around it.
std::string DeepObjects() {
  std::string body;
  for (int level = 0; level < 100000; ++level) body += R"({"Cancel":)";
  return body;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeepAnswer,
    testing::Values(DeepCase{"ArraysAMillionDeep", R"({"Cancel":)" + std::string(1000000, '['), true, true},
                    DeepCase{"ObjectsAHundredThousandDeep", DeepObjects(), true, true},
                    DeepCase{"AtTheLimit", NestedAnswer(answerNestingLimit), false, false},
                    DeepCase{"OneBeyondTheLimit", NestedAnswer(answerNestingLimit + 1), true, true},
                    DeepCase{"BracketsInStringsDoNotCount",
                             R"({"Cancel":false,"Text":")" + std::string(2 * answerNestingLimit, '[') + R"(\"["})",
                             false, false}),
    ZrkTest::RowName());

}  // namespace
