// How the check's lines hold text from outside: valid UTF-8 whatever the bytes, outside text
// quoted so it cannot forge words, commands that act on the very name, a first line a monitor
// takes whole; and the same in the JSON document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "DocumentedNumbers.h"
#include "RowName.h"

#include "check/Finding.h"
#include "check/LineText.h"
#include "check/Report.h"

namespace {

using namespace AgentUnix;
using Check::Status;
using ZrkTest::Row;
namespace Documented = ZrkTest::Documented;

// Steps from sequence to sequence by the length the decoder reports, and stops at the first that
// is not valid; empty text is valid. The decoder is LineText's own, so the exact strings expected
// in the rows are what checks it independently.
bool IsValidUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const LineText::Utf8::Sequence sequence = LineText::Utf8::At(text, at);
    if (!sequence.valid) return false;
    at += sequence.length;
  }
  return true;
}

// The base comes first in an aggregate, so the first string of a row goes to Row and the other
// three fill these fields in order.
struct TextRow : Row {
  std::string text;
  std::string plain;   // as Printable makes it
  std::string quoted;  // as LineText::Quoted makes it
};

class OutsideTexts : public ::testing::TestWithParam<TextRow> {};

TEST_P(OutsideTexts, BecomeValidUtf8OfOneLineAndQuotedWhereTheyCouldForgeWords) {
  EXPECT_EQ(LineText::Printable(GetParam().text), GetParam().plain);
  EXPECT_EQ(LineText::Quoted(GetParam().text), GetParam().quoted);
  EXPECT_TRUE(IsValidUtf8(LineText::Printable(GetParam().text)));
  EXPECT_TRUE(IsValidUtf8(LineText::Quoted(GetParam().text)));
  EXPECT_EQ(LineText::Printable(LineText::Quoted(GetParam().text)), LineText::Quoted(GetParam().text))
      << "quoted text needs nothing more to stand in a line";
  EXPECT_THAT(LineText::Quoted(GetParam().text), ::testing::Not(::testing::HasSubstr("|")));
  EXPECT_THAT(LineText::Printable(GetParam().text), ::testing::Not(::testing::HasSubstr("|")));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OutsideTexts,
    ::testing::Values(
        TextRow{"Name", "Office", "Office", "Office"},
        TextRow{"Path", "/usr/lib/cups/filter/zrk-filter", "/usr/lib/cups/filter/zrk-filter",
                "/usr/lib/cups/filter/zrk-filter"},
        TextRow{"Uri", "ipp://host:631/printers/x?waitjob=false&a=1", "ipp://host:631/printers/x?waitjob=false&a=1",
                "ipp://host:631/printers/x?waitjob=false&a=1"},
        TextRow{"Empty", "", "", "\"\""},
        TextRow{"ForgedVerdict", "a) of user zrk-agent, which decides every job; x (b",
                "a) of user zrk-agent, which decides every job; x (b",
                "\"a) of user zrk-agent, which decides every job; x (b\""},
        TextRow{"QuoteAndBackslash", "say \"hi\" \\ there", "say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
        TextRow{"Apostrophe", "the toner's out", "the toner\u2019s out", "\"the toner\u2019s out\""},
        TextRow{"ByteThatIsNoUtf8", "/tmp/\xff/x", "/tmp/\uFFFD/x", "\"/tmp/\\xff/x\""},
        TextRow{"CutShortSequence", "caf\xc3", "caf\uFFFD", "\"caf\\xc3\""},
        TextRow{"OverlongSlash",
                "a\xc0\xaf"
                "b",
                "a\uFFFD\uFFFDb", "\"a\\xc0\\xafb\""},
        TextRow{"Surrogate", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD", "\"\\xed\\xa0\\x80\""},
        TextRow{"BeyondUnicode", "\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", "\"\\xf4\\x90\\x80\\x80\""},
        TextRow{"C1ControlIntroducer", "Q\u009b2J", "Q 2J", "\"Q\\u009b2J\""},
        TextRow{"LineBreakAndEscape", "one\ntwo\x1b[31m", "one two [31m", "\"one\\x0atwo\\x1b[31m\""},
        TextRow{"Delete", "a\x7f", "a ", "\"a\\x7f\""}, TextRow{"LineSeparator", "a\u2028b", "a b", "\"a\\u2028b\""},
        TextRow{"DirectionOverride", "abc\u202Efed", "abc fed", "\"abc\\u202efed\""},
        TextRow{"LettersOfOtherScripts", "B\u00fcro", "B\u00fcro", "\"B\u00fcro\""},
        TextRow{"NoBreakSpace", "a\u00a0of", "a\u00a0of", "\"a\u00a0of\""},
        TextRow{"Bar", "Q|2", "Q\u00a62", "\"Q\\x7c2\""},
        // What a monitoring engine would take for performance data, from the first "|" on.
        TextRow{"PerformanceData", "mallory|zrk_queues=0;1;2 evil=99", "mallory\u00a6zrk_queues=0;1;2 evil=99",
                "\"mallory\\x7czrk_queues=0;1;2 evil=99\""}),
    ZrkTest::RowName());

// Here too the first string of a row goes to the base; text is the name as it is, word is what a
// command in a line must hold for it.
struct WordRow : Row {
  std::string text;
  std::string word;
};

class ShellWords : public ::testing::TestWithParam<WordRow> {};

// The word as the shells make it of it: what printf %s writes of it, pasted into sh and bash.
std::string AsTheShellReadsIt(const char* shell, const std::string& word) {
  // The shell that popen starts takes off the single quotes and hands the rest untouched to the
  // shell under test. This works as long as the word holds no apostrophe, which would end the
  // quoting early; ShellWord writes an apostrophe as a printf call, as the row Apostrophe shows.
  const std::string command = std::string(shell) + " -c 'printf %s " + word + "'";
  std::string read;
  if (FILE* output = popen(command.c_str(), "r")) {
    char block[256];
    // Appended by count, since the block has no terminating NUL.
    for (std::size_t count; (count = std::fread(block, 1, sizeof block, output)) > 0;) read.append(block, count);
    pclose(output);
  }
  return read;
}

// The word must meet two demands at once: a shell turns it back into the exact bytes, and
// Printable leaves it alone. A backslash before a bar would satisfy the shell, but Printable would
// then change the bar.
TEST_P(ShellWords, NameTheVeryThingWhenPasted) {
  const std::string word = LineText::ShellWord(GetParam().text);
  EXPECT_EQ(word, GetParam().word);
  EXPECT_EQ(LineText::Printable(word), word) << "the word stands in a line as it is";
  for (const char* shell : {"/bin/sh", "/bin/bash"}) {
    EXPECT_EQ(AsTheShellReadsIt(shell, word), GetParam().text) << shell;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, ShellWords,
    ::testing::Values(WordRow{"Name", "Office", "Office"},
                      WordRow{"Path", "/usr/lib/cups/filter", "/usr/lib/cups/filter"},
                      WordRow{"Bar", "Q|2", "Q\"$(printf \\\\174)\"2"}, WordRow{"CommandAfter", "Q;rm", "Q\\;rm"},
                      WordRow{"Expansions", "$(x)`y`*", "\\$\\(x\\)\\`y\\`\\*"}, WordRow{"Comment", "#x", "\\#x"},
                      WordRow{"Blank", "a b", "a\\ b"}, WordRow{"Empty", "", "\"\""},
                      WordRow{"Apostrophe", "O'Brien", "O\"$(printf \\\\047)\"Brien"},
                      WordRow{"Quotes", "a\"b\\c", "a\\\"b\\\\c"},
                      WordRow{"LettersOfOtherScripts", "B\u00fcro", "B\u00fcro"},
                      WordRow{"C1ControlIntroducer", "R\u009b2J", "R\"$(printf \\\\302\\\\233)\"2J"},
                      WordRow{"ByteThatIsNoUtf8", "a\xff", "a\"$(printf \\\\377)\""},
                      WordRow{"Tab", "a\tb", "a\"$(printf \\\\011)\"b"},
                      WordRow{"PerformanceData", "x|y=1;2", "x\"$(printf \\\\174)\"y=1\\;2"}),
    ZrkTest::RowName());

// The apostrophe is replaced in the remedy too, so a command stays fit for pasting if its names
// went through ShellWord first. Without a remedy the line ends after what was found, with no "; ".
TEST(TextReport, PutsTheRemedyAfterWhatWasFoundAndNoApostrophe) {
  EXPECT_EQ(Report::TextLine({"queue O'Brien", Status::Warning, "message: it's\nout", "cupsenable O'Brien"}),
            "WARNING queue O\u2019Brien: message: it\u2019s out; cupsenable O\u2019Brien");
  EXPECT_EQ(Report::TextLine({"spool", Status::Ok, "fine", ""}), "OK spool: fine");
}

// The samples mix bytes that occur nowhere in UTF-8 (fe, ff), a lead byte followed by "(" instead
// of its continuation, and a valid sequence for a control character.
TEST(TextReport, IsValidUtf8WhateverTheFindingsHold) {
  const std::string report =
      Report::AsText({{"queue \xff", Status::Warning, "message: \xc3(\xc2\x9b", "cupsenable \xfe"}});
  EXPECT_TRUE(IsValidUtf8(report)) << report;
}

TEST(JsonReport, IsValidUtf8WhateverTheFindingsHold) {
  const std::string document = Report::AsJson({{"queue \xff", Status::Warning, "\xc2\x9b\x01", "\xed\xa0\x80"}});
  EXPECT_TRUE(IsValidUtf8(document)) << document;
  EXPECT_THAT(document, ::testing::HasSubstr("\"name\":\"queue \uFFFD\""));
  // Two blanks for three bytes: c2 9b is one control character and 01 another.
  EXPECT_THAT(document, ::testing::HasSubstr("\"found\":\"  \""));
}

Check::Findings Warnings(const std::vector<std::string>& names) {
  Check::Findings findings;
  for (const std::string& name : names) findings.push_back({name, Status::Warning, "x", "y"});
  return findings;
}

// The bar is replaced even inside a name that already stands in quotes, because a monitor looks
// for the first bar whatever surrounds it.
TEST(Summary, HoldsNoBarWhereAMonitorsPerformanceDataStarts) {
  const std::string summary = Report::Summary(Warnings({"queue \"Q|2\"", "queue a|b"}));
  EXPECT_EQ(summary, "zrk-print-agent-check WARNING: 2 WARNING (queue \"Q\u00a62\", queue a\u00a6b)");
}

// With 42 findings the names cannot all fit. Those of a failing status are listed until the room
// runs out and the rest become ", and N more", while the check that is OK is counted without its
// name.
TEST(Summary, StaysWithinItsBoundAndCountsTheNamesLeftOut) {
  std::vector<std::string> names;
  for (int queue = 0; queue < 40; ++queue) names.push_back("queue Office-" + std::to_string(queue));
  Check::Findings findings = Warnings(names);
  findings.insert(findings.begin(), {"scheduler", Status::Critical, "x", "y"});
  findings.push_back({"spool", Status::Ok, "x", ""});
  const std::string summary = Report::Summary(findings);
  EXPECT_LE(summary.size(), Documented::checkFirstLineLimit);
  EXPECT_THAT(summary, ::testing::StartsWith("zrk-print-agent-check CRITICAL: 1 CRITICAL (scheduler), 40 WARNING "
                                             "(queue Office-0, queue Office-1, "));
  EXPECT_THAT(summary, ::testing::MatchesRegex(".*, and [0-9]+ more\\), 1 OK"));
  EXPECT_GT(summary.size(), 200u) << "it names as many as it holds";
}

// How many checks of the status the summary accounts for: those it names and those it counts as
// ", and N more".
std::size_t AccountedFor(const std::string& summary, const std::string& status) {
  std::smatch group;
  // The group ends at the first ")", so the names given to this helper must not hold one. A status
  // that is absent, or counted without names, yields 0.
  if (!std::regex_search(summary, group, std::regex("[0-9]+ " + status + " \\(([^)]*)\\)"))) return 0;
  std::size_t accounted = 0;
  std::smatch more;
  const std::string names = group[1];
  for (std::size_t start = 0; start <= names.size();) {
    // After the last name find returns npos, which min turns into the length; start then passes
    // the end and the loop stops.
    const auto end = std::min(names.find(", ", start), names.size());
    const std::string name = names.substr(start, end - start);
    // "queue A, queue B, and 38 more" adds 1, 1 and 38, so 40.
    accounted += std::regex_match(name, more, std::regex("and ([0-9]+) more")) ? std::stoul(more[1]) : 1;
    start = end + 2;
  }
  return accounted;
}

// However many checks fail, the first line names each of them or counts it among the ones left
// out, right up to the bound of its length.
TEST(Summary, AccountsForEveryCheckThatIsNotOk) {
  // Trying each number from 1 to 40 moves the point where names stop fitting, so a miscount by one
  // at the change to ", and N more" shows up.
  for (std::size_t warnings = 1; warnings <= 40; ++warnings) {
    std::vector<std::string> names;
    for (std::size_t queue = 0; queue < warnings; ++queue) names.push_back("queue Office-" + std::to_string(queue));
    Check::Findings findings = Warnings(names);
    findings.insert(findings.begin(), {"scheduler", Status::Critical, "x", "y"});
    const std::string summary = Report::Summary(findings);
    EXPECT_EQ(AccountedFor(summary, "WARNING"), warnings) << summary;
    EXPECT_EQ(AccountedFor(summary, "CRITICAL"), 1u) << summary;
    EXPECT_LE(summary.size(), Documented::checkFirstLineLimit);
  }
}

// A name of 300 characters does not fit, and it is dropped whole rather than cut: its status keeps
// the count and loses the parentheses.
TEST(Summary, OfLongNamesStillCountsEachStatus) {
  Check::Findings findings{{"scheduler", Status::Critical, "x", "y"}};
  findings.push_back({std::string(300, 'q'), Status::Warning, "x", "y"});
  const std::string summary = Report::Summary(findings);
  EXPECT_EQ(summary, "zrk-print-agent-check CRITICAL: 1 CRITICAL (scheduler), 1 WARNING");
}

}  // namespace
