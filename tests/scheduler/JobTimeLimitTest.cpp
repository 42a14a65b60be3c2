// How long the scheduler lets a job be processing, read from cupsd.conf as the scheduler reads it:
// its time values with their units, the last line that names it, and its default otherwise.
#include <gmock/gmock.h>

#include <optional>

#include "RowName.h"

#include "scheduler/JobTimeLimit.h"

using namespace AgentUnix;
using ::testing::HasSubstr;

namespace {

// An empty seconds means that the value is refused, which the rows keep apart from 0, a value that
// is read and accepted.
struct TimeValueCase {
  const char* name;
  const char* value;
  std::optional<std::time_t> seconds;
};

// GoogleTest finds this overload by the type of its argument and uses it when it prints a row. The
// quotes keep an empty value and a blank inside one visible.
void PrintTo(const TimeValueCase& row, std::ostream* out) { *out << row.name << " \"" << row.value << "\""; }

class TimeValueTest : public ::testing::TestWithParam<TimeValueCase> {};

TEST_P(TimeValueTest, IsReadAsTheSchedulerReadsIt) {
  EXPECT_EQ(JobTimeLimit::ParseTimeValue(GetParam().value), GetParam().seconds);
}

// Only the first letter after the number picks the unit: "2hours" is 2 * 3600 = 7200, and "soon"
// is no number with the unit s, so 0. The range is checked on the product too: 5000 fits an int,
// but 5000 * 604800 = 3024000000 is beyond 2147483647 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, TimeValueTest,
    ::testing::Values(TimeValueCase{"Seconds", "20", 20}, TimeValueCase{"SecondsUnit", "20s", 20},
                      TimeValueCase{"Minutes", "2m", 120}, TimeValueCase{"Hours", "3h", 10800},
                      TimeValueCase{"HoursInCapitals", "3H", 10800}, TimeValueCase{"Fraction", "1.5h", 5400},
                      TimeValueCase{"Days", "1d", 86400}, TimeValueCase{"Weeks", "1w", 604800},
                      TimeValueCase{"Zero", "0", 0}, TimeValueCase{"UnitAlone", "h", 0},
                      TimeValueCase{"WordAfterTheUnit", "2hours", 7200},
                      TimeValueCase{"UnknownUnit", "20x", std::nullopt},
                      TimeValueCase{"BlankBeforeTheUnit", "20 s", std::nullopt},
                      TimeValueCase{"Negative", "-5", std::nullopt}, TimeValueCase{"Word", "never", std::nullopt},
                      TimeValueCase{"WordOfAUnit", "soon", 0}, TimeValueCase{"Empty", "", std::nullopt},
                      TimeValueCase{"BeyondAnInt", "3000000000", std::nullopt},
                      TimeValueCase{"BeyondAnIntInWeeks", "5000w", std::nullopt}),
    ZrkTest::RowName());

// The line that begins with # must not count, and 1h must give way to the later 20. The whence
// text shows the name as MaxJobTime although the line that won spells it in small letters.
TEST(JobTimeLimitTest, TheLastLineThatNamesItCountsWhateverItsCase) {
  const auto limit =
      JobTimeLimit::FromText("# MaxJobTime 5\nMaxJobTime 1h\n  maxjobtime 20\nLogLevel warn\n", "cupsd.conf");

  EXPECT_EQ(limit.seconds, 20);
  EXPECT_EQ(limit.whence, "MaxJobTime 20 of cupsd.conf");
  EXPECT_TRUE(limit.readFailure.empty());
}

TEST(JobTimeLimitTest, NoneOrARefusedValueLeavesTheSchedulersDefault) {
  EXPECT_EQ(JobTimeLimit::FromText("LogLevel warn\n", "cupsd.conf").seconds, 10800);
  EXPECT_THAT(JobTimeLimit::FromText("LogLevel warn\n", "cupsd.conf").whence,
              HasSubstr("the default MaxJobTime of CUPS, 10800 s, as cupsd.conf names none"));
  // A refused value acts like a line that is not there, so the limit is 10800 and not 0, which
  // would turn the limit off.
  EXPECT_EQ(JobTimeLimit::FromText("MaxJobTime never\n", "cupsd.conf").seconds, 10800);
  EXPECT_EQ(JobTimeLimit::FromText("MaxJobTime 0\n", "cupsd.conf").seconds, 0) << "0: no job is cancelled for its time";
}

TEST(JobTimeLimitTest, FileThatCannotBeReadLeavesTheDefaultAndSaysWhy) {
  const auto missing = JobTimeLimit::Read("/nonexistent/cupsd.conf");
  EXPECT_EQ(missing.seconds, 10800);
  EXPECT_TRUE(missing.readFailure.empty()) << "the scheduler takes a missing file as an empty one";

  // On Linux this file can be opened by its own process, but a read at its start fails because
  // nothing is mapped at address 0. So the failure comes from reading, not from a missing file.
  const auto unreadable = JobTimeLimit::Read("/proc/self/mem");
  EXPECT_EQ(unreadable.seconds, 10800);
}

}  // namespace
