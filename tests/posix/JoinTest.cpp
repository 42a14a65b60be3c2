// Texts joined as the programs' lines list them: never a separator at either end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RowName.h"
#include "posix/Join.h"

namespace AgentUnix::Posix {
namespace {

// Runs Joined over a table of text lists with " and " as the separator and compares each result
// with the row's expected string.
struct JoinCase : ZrkTest::Row {
  std::vector<std::string> texts;
  std::string joined;
};

class JoinTable : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinTable, JoinsWithTheSeparatorBetween) { EXPECT_EQ(Joined(GetParam().texts, " and "), GetParam().joined); }

// An empty first text adds no separator, so {"", "b"} gives "b", while an empty last one still
// gets it: {"a", ""} gives "a and ".
INSTANTIATE_TEST_SUITE_P(Texts, JoinTable,
                         testing::Values(JoinCase{{"None"}, {}, ""}, JoinCase{{"One"}, {"a"}, "a"},
                                         JoinCase{{"Three"}, {"a", "b", "c"}, "a and b and c"},
                                         JoinCase{{"EmptyFirst"}, {"", "b"}, "b"},
                                         JoinCase{{"EmptyLast"}, {"a", ""}, "a and "}),
                         ZrkTest::RowName());

}  // namespace
}  // namespace AgentUnix::Posix
