// The containment tests that decide which jobs and events are the agent's, and the host a queue's
// name gives the agent's device URI.
#include <gmock/gmock.h>

#include <cwctype>

#include "SelectedLocale.h"

#include "common/Text.h"

using AgentUnix::Text::Contains;
using AgentUnix::Text::ContainsIgnoreCase;
using AgentUnix::Text::UriHost;
using ZrkTest::SelectedLocale;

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

// The filter selects its environment's locale for the C library. A Turkish one folds 'i' to a
// dotted capital and leaves it alone as a single byte; what matches must stay the same.
TEST(ContainmentLocaleTest, FoldsTheSameWhateverLocaleTheProcessSelects) {
  const SelectedLocale turkish("tr_TR.UTF-8", SelectedLocale::For::CLibrary);
  ASSERT_TRUE(turkish.Selected()) << "no tr_TR.UTF-8 locale: " << turkish.WhyNot();
  // Asked through towctrans, which the compiler does not fold with the classic locale's rules.
  ASSERT_EQ(std::towctrans(L'i', std::wctrans("toupper")), static_cast<std::wint_t>(0x130))
      << "the Turkish folding is in force";

  EXPECT_TRUE(ContainsIgnoreCase("PRINTER-ADDED", "printer-added"));
  EXPECT_TRUE(ContainsIgnoreCase("media=A4 Zrk-Already-Processed=true", "zrk-already-processed"));
  EXPECT_FALSE(ContainsIgnoreCase("PR\xC4\xB0NTER-ADDED", "printer-added"));
}

struct HostCase {
  const char* name;
  const char* host;
};

class UriHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(UriHostTest, IsWhatAHostMayHoldAsItIsAndEveryOtherBytePercentEncoded) {
  EXPECT_EQ(UriHost(GetParam().name), GetParam().host) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Rows, UriHostTest,
                         ::testing::Values(HostCase{"Office", "office"}, HostCase{"floor-2_east.b~", "floor-2_east.b~"},
                                           HostCase{"Q|2", "q%7C2"}, HostCase{"a:b", "a%3Ab"}, HostCase{"a%b", "a%25b"},
                                           HostCase{"a[b]", "a%5Bb%5D"}, HostCase{"O'Brien+Co", "o'brien+co"},
                                           HostCase{"B\xC3\x9CRO", "b%C3%9Cro"}, HostCase{"", ""}));

}  // namespace
