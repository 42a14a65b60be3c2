// Answers of the service to the job report whose JSON nests arrays or objects very deeply, over
// real HTTP against the stand-in service. The JSON reader descends one call per level, so such
// an answer once ran the filter out of stack; now a nesting deeper than the limit is refused
// unread and holds the job back, and anything up to the limit is read as before.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AgentStandIn.h"
#include "JobRecords.h"
#include "LogLines.h"
#include "ProductConstants.h"
#include "RowName.h"

#include "common/Constants.h"
#include "common/IPC.h"
#include "common/Json.h"

namespace {

using AgentUnix::sCupsJob;
using ZrkTest::AgentStandIn;
using ZrkTest::Answer;
using ZrkTest::cupsJobApi;
using ZrkTest::ExpectedLog;

constexpr std::size_t limit = AgentUnix::Constants::serviceAnswerNestingLimit;

sCupsJob Job() { return ZrkTest::RecordOf({}); }

// {"Cancel":false,"Deep":[[...]]} with the whole answer nested depth levels deep.
std::string NestedAnswer(std::size_t depth) {
  return R"({"Cancel":false,"Deep":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

struct DeepCase {
  const char* name;
  std::string body;
  bool heldBack;
  bool refusedAsTooDeep;
};

void PrintTo(const DeepCase& row, std::ostream* out) { *out << row.name; }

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
    expected.Error(" CupsJob error: answer nested deeper than " + std::to_string(limit) + " levels");
  }
  EXPECT_TRUE(log == expected.Text()) << "the log differs from the expected lines";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeepAnswer,
    testing::Values(DeepCase{"ArraysAMillionDeep", R"({"Cancel":)" + std::string(1000000, '['), true, true},
                    DeepCase{"ObjectsAHundredThousandDeep",
                             [] {
                               std::string body;
                               for (int level = 0; level < 100000; ++level) body += R"({"Cancel":)";
                               return body;
                             }(),
                             true, true},
                    DeepCase{"AtTheLimit", NestedAnswer(limit), false, false},
                    DeepCase{"OneBeyondTheLimit", NestedAnswer(limit + 1), true, true},
                    DeepCase{"BracketsInStringsDoNotCount",
                             R"({"Cancel":false,"Text":")" + std::string(2 * limit, '[') + R"(\"["})", false, false}),
    ZrkTest::RowName());

}  // namespace
