// The containment tests that decide which jobs and events are the agent's.
#include <gmock/gmock.h>

#include <clocale>

#include "Text.h"

using AgentUnix::Text::Contains;
using AgentUnix::Text::ContainsIgnoreCase;

namespace {

struct ContainmentCase {
  const char* text;
  const char* needle;
  bool ignoringCase;
  bool exact;
};

class ContainmentTest : public ::testing::TestWithParam<ContainmentCase> {};

TEST_P(ContainmentTest, FindsTheNeedleAnywhereFoldingOnlyAsciiLetters) {
  const ContainmentCase& row = GetParam();
  EXPECT_EQ(ContainsIgnoreCase(row.text, row.needle), row.ignoringCase) << row.text;
  EXPECT_EQ(Contains(row.text, row.needle), row.exact) << row.text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ContainmentTest,
    ::testing::Values(ContainmentCase{"media=A4 Zrk-Already-Processed=true", "zrk-already-processed", true, false},
                      ContainmentCase{"xzrk-already-processedx", "zrk-already-processed", true, true},
                      ContainmentCase{"zrk_already_processed", "zrk-already-processed", false, false},
                      ContainmentCase{"", "zrk-already-processed", false, false},
                      ContainmentCase{"zrk://office", "zrk://", true, true},
                      ContainmentCase{"ZRK://office", "zrk://", true, false},
                      ContainmentCase{"socket://10.0.0.5/zrk://queue", "zrk://", true, true},
                      ContainmentCase{"zrk:/office", "zrk://", false, false},
                      ContainmentCase{"ZRK-NOTIFIER://", "zrk-notifier", true, false},
                      ContainmentCase{"zrk\xC3\xA9notifier", "zrk-notifier", false, false},
                      ContainmentCase{"PRINTER-MODIFIED", "printer-modified", true, false},
                      ContainmentCase{"printer-modifie", "printer-modified", false, false}));

TEST(ContainmentLocaleTest, FoldsTheSameWhateverLocaleTheProcessSelects) {
  // A Turkish locale folds 'i' differently; the process locale must not matter.
  std::setlocale(LC_ALL, "tr_TR.UTF-8");
  EXPECT_TRUE(ContainsIgnoreCase("PRINTER-ADDED", "printer-added"));
  EXPECT_FALSE(ContainsIgnoreCase("PR\xC4\xB0NTER-ADDED", "printer-added"));
  std::setlocale(LC_ALL, "C");
}

}  // namespace
