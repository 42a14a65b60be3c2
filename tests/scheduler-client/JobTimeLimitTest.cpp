// How long the scheduler lets a job be processing, read from cupsd.conf as the scheduler reads it:
// one table of cupsd.conf texts with the seconds each gives, held to JobTimeLimit and to a real
// scheduler's job-cancel-after, then the administrator's words for where the limit comes from.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "Compression.h"
#include "CupsScheduler.h"
#include "Files.h"
#include "RowName.h"
#include "SelectedLocale.h"
#include "scheduler-client/JobTimeLimit.h"

using namespace AgentUnix;
using namespace std::string_literals;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ZrkTest::CupsScheduler;

namespace {

// What cupsd.conf holds (after the lines every test scheduler has, which name no MaxJobTime and
// close their blocks), and what the scheduler makes of it: the seconds, 0 for no limit, and the
// line it refuses after the one it takes (or, with none taken, the last it refuses), as the
// administrator's words name it.
struct Case : ZrkTest::Row {
  std::string text;
  std::time_t seconds;
  std::optional<std::string> refused;
};

// A physical line longer than the scheduler's line buffer, whose last 2047 - prefix bytes are a
// line of their own for it.
std::string LongCommentThen(std::size_t commentBytes, const std::string& rest) {
  return "#" + std::string(commentBytes - 1, 'x') + rest;
}

const Case cases[] = {
    // Values and their units.
    {"Seconds", "MaxJobTime 30\n", 30, {}},
    {"Minutes", "MaxJobTime 2m\n", 120, {}},
    {"MinutesInCapitals", "MaxJobTime 2M\n", 120, {}},
    {"Hours", "MaxJobTime 4h\n", 14400, {}},
    {"HoursInCapitals", "MaxJobTime 1H\n", 3600, {}},
    {"Days", "MaxJobTime 1d\n", 86400, {}},
    {"DaysInCapitals", "MaxJobTime 2D\n", 172800, {}},
    {"Weeks", "MaxJobTime 1w\n", 604800, {}},
    {"WeeksInCapitals", "MaxJobTime 2W\n", 1209600, {}},
    {"WordAfterTheUnit", "MaxJobTime 2hours\n", 7200, {}},
    {"FractionOfAnHour", "MaxJobTime 1.5h\n", 5400, {}},
    {"FractionOfASecondDropped", "MaxJobTime 59.99\n", 59, {}},
    {"FractionBelowASecondIsNoLimit", "MaxJobTime 0.5\n", 0, {}},
    {"Exponent", "MaxJobTime 1e3\n", 1000, {}},
    {"ExponentWithUnit", "MaxJobTime 1.5e1m\n", 900, {}},
    {"HexDigitsWhereDIsADigit", "MaxJobTime 0x1d\n", 29, {}},
    {"HexWithExponent", "MaxJobTime 0x1p4\n", 16, {}},
    {"TooSmallForADouble", "MaxJobTime 1e-400\n", 0, {}},
    {"LeadingZeros", "MaxJobTime 0030\n", 30, {}},
    {"LargestInt", "MaxJobTime 2147483647\n", 2147483647, {}},
    {"WeeksWithinAnInt", "MaxJobTime 3550w\n", 2147040000, {}},
    {"Zero", "MaxJobTime 0\n", 0, {}},
    {"Off", "MaxJobTime off\n", 0, {}},
    {"No", "MaxJobTime No\n", 0, {}},
    {"False", "MaxJobTime false\n", 0, {}},
    {"Disabled", "MaxJobTime DISABLED\n", 0, {}},
    // Values the scheduler refuses, leaving its default.
    {"SecondsUnit", "MaxJobTime 20s\n", 10800, "MaxJobTime 20s"},
    {"SecondsWord", "MaxJobTime 20sec\n", 10800, "MaxJobTime 20sec"},
    {"UnknownUnit", "MaxJobTime 20x\n", 10800, "MaxJobTime 20x"},
    {"BlankBeforeTheUnit", "MaxJobTime 20 s\n", 10800, "MaxJobTime 20 s"},
    {"TwoNumbers", "MaxJobTime 30 40\n", 10800, "MaxJobTime 30 40"},
    {"Negative", "MaxJobTime -5\n", 10800, "MaxJobTime -5"},
    {"PlusSign", "MaxJobTime +5\n", 10800, "MaxJobTime +5"},
    {"LeadingPoint", "MaxJobTime .5h\n", 10800, "MaxJobTime .5h"},
    {"UnitAlone", "MaxJobTime h\n", 10800, "MaxJobTime h"},
    {"Word", "MaxJobTime soon\n", 10800, "MaxJobTime soon"},
    {"Yes", "MaxJobTime yes\n", 10800, "MaxJobTime yes"},
    {"HexPrefixAlone", "MaxJobTime 0x\n", 10800, "MaxJobTime 0x"},
    {"Infinite", "MaxJobTime 1e999\n", 10800, "MaxJobTime 1e999"},
    {"WithoutAValue", "MaxJobTime\n", 10800, "MaxJobTime without a value"},
    // Several lines: a later value the scheduler takes wins; one it refuses leaves the earlier.
    {"LaterLineWins", "MaxJobTime 1h\nMaxJobTime 20\n", 20, {}},
    {"LaterRefusedLeavesTheEarlier", "MaxJobTime 30\nMaxJobTime bogus\n", 30, "MaxJobTime bogus"},
    {"LaterSecondsWordLeavesTheEarlier", "MaxJobTime 30\nMaxJobTime 20sec\n", 30, "MaxJobTime 20sec"},
    {"LaterWithoutAValueLeavesTheEarlier", "MaxJobTime 30\nMaxJobTime\n", 30, "MaxJobTime without a value"},
    {"LaterBeyondAnIntLeavesTheEarlier", "MaxJobTime 40\nMaxJobTime 2147483648\n", 40, "MaxJobTime 2147483648"},
    {"LaterWeeksBeyondAnIntLeaveTheEarlier", "MaxJobTime 40\nMaxJobTime 3551w\n", 40, "MaxJobTime 3551w"},
    {"LaterRefusedLeavesZero", "MaxJobTime 0\nMaxJobTime soon\n", 0, "MaxJobTime soon"},
    {"ValidAfterRefused", "MaxJobTime bogus\nMaxJobTime 30\n", 30, {}},
    // The directive and the lines.
    {"DirectiveInLowerCase", "maxjobtime 40\n", 40, {}},
    {"DirectiveInCapitals", "MAXJOBTIME 40\n", 40, {}},
    {"LongerDirective", "MaxJobTimes 40\n", 10800, {}},
    {"EqualsSign", "MaxJobTime=40\n", 10800, {}},
    {"EveryBlank", "\t MaxJobTime\t\v\f40\f \t\n", 40, {}},
    {"CommentLines", "# MaxJobTime 5\nMaxJobTime 40\n  #MaxJobTime 6\n", 40, {}},
    {"CommentAfterTheValue", "MaxJobTime 30 # half a minute\n", 30, {}},
    {"CommentRightAfterTheValue", "MaxJobTime 30#x\n", 30, {}},
    {"CommentInTheDirective", "Max#JobTime 30\n", 10800, {}},
    {"EscapedHash", "MaxJobTime 40\nMaxJobTime 3\\#0\n", 40, "MaxJobTime 3#0"},
    {"CrLfLineEnds", "LogLevel warn\r\nMaxJobTime 40\r\n", 40, {}},
    {"CrAloneEndsALine", "LogLevel warn\rMaxJobTime 40\n", 40, {}},
    {"NulEndsTheLine", "MaxJobTime 40\0 50\n"s, 40, {}},
    {"NulRightAfterTheDirective", "MaxJobTime 30\nMaxJobTime\0 40\n"s, 30, "MaxJobTime without a value"},
    {"NoLineEndAtTheEnd", "LogLevel warn\nMaxJobTime 40", 40, {}},
    {"LongLineReadInTwo", LongCommentThen(2047, "MaxJobTime 40\n"), 40, {}},
    {"LongLineCutInTheDirective", LongCommentThen(2046, "MaxJobTime 40\n"), 10800, {}},
    {"EmptyFile", "", 10800, {}},
    // Blocks, whose lines are not the scheduler's settings.
    {"InALocation", "<Location /x>\nMaxJobTime 40\n</Location>\n", 10800, {}},
    {"InAPolicy", "<Policy p>\n<Limit All>\nMaxJobTime 40\n</Limit>\nMaxJobTime 41\n</Policy>\n", 10800, {}},
    {"AfterALocationInAnyCase", "<location /x>\nMaxJobTime 5\n</LOCATION>\nMaxJobTime 40\n", 40, {}},
    {"LocationEndWithMoreOnItsLine", "<Location /x>\nMaxJobTime 5\n</Location> now\nMaxJobTime 40\n", 40, {}},
    {"LocationEndNotAWord", "<Location /x>\nMaxJobTime 5\n</Location >\nMaxJobTime 6\n", 10800, {}},
    {"LocationToTheEndOfTheFile", "MaxJobTime 40\n<Location /x>\nMaxJobTime 5\n", 40, {}},
    {"LocationWithoutAPath", "<Location >\nMaxJobTime 5\n</Location>\n", 10800, {}},
    {"LocationWithoutItsBracket", "<Location /x\nMaxJobTime 40\n</Location>\n", 40, {}},
    {"LocationWithABlankAfterItsBracket", "<Location /x> \nMaxJobTime 40\n</Location>\n", 40, {}},
    {"PolicyNotEndedByALocationEnd", "<Policy p>\n</Location>\nMaxJobTime 5\n</Policy>\n", 10800, {}},
};

class MaxJobTimeTest : public ::testing::TestWithParam<Case> {};

TEST_P(MaxJobTimeTest, IsReadAsTheSchedulerReadsIt) {
  const JobTimeLimit::Limit limit = JobTimeLimit::FromText(GetParam().text, "/etc/cups/cupsd.conf");

  EXPECT_EQ(limit.seconds, GetParam().seconds) << limit.whence;
  if (GetParam().refused) {
    EXPECT_THAT(limit.whence, AllOf(HasSubstr("the scheduler refuses "), HasSubstr(*GetParam().refused)));
  } else {
    EXPECT_THAT(limit.whence, Not(HasSubstr("refuses")));
  }
  EXPECT_TRUE(limit.readFailure.empty());
}

// The scheduler's own: job-cancel-after of a job held as it is submitted, which the scheduler
// gives every new job from the MaxJobTime it read, and none with 0; it cancels the job that long
// after it starts processing. The scheduler ignores a line it refuses (FatalErrors none: CUPS
// 2.4.2 would not start otherwise) and says so in error_log.
TEST_P(MaxJobTimeTest, IsWhatTheSchedulerGivesAJob) {
  CupsScheduler::Settings settings;
  settings.logLevel = "warn";
  settings.cupsdConfLines = GetParam().text;
  settings.refusedLinesAreFatal = false;
  CupsScheduler scheduler(settings);
  scheduler.AddBackendScript("held", "#!/bin/sh\nexit 0\n");
  scheduler.Start();
  ASSERT_EQ(CupsScheduler::Client({"lpadmin", "-p", "Held", "-E", "-v", "held:/"}).exitStatus, 0);
  const std::string document = ZrkTest::ScratchFolder() + "/document.txt";
  ZrkTest::WriteFile(document, "text\n");
  const int job = CupsScheduler::JobIdFromLpOutput(
      CupsScheduler::Client({"lp", "-d", "Held", "-H", "indefinite", document}).output);
  ASSERT_EQ(CupsScheduler::JobState(job), "pending-held");

  const std::string cancelAfter = CupsScheduler::JobAttribute(job, "job-cancel-after");

  EXPECT_EQ(cancelAfter.empty() ? 0 : std::stoll(cancelAfter), GetParam().seconds);
  if (GetParam().refused) {
    bool refusalLogged = false;
    for (const CupsScheduler::LogLine& line : CupsScheduler::WarningsAndErrors()) {
      refusalLogged = refusalLogged || line.text.find("value for MaxJobTime on line") != std::string::npos;
    }
    EXPECT_TRUE(refusalLogged) << "the scheduler took a line the reading says it refuses";
  }
}

INSTANTIATE_TEST_SUITE_P(CupsdConf, MaxJobTimeTest, ::testing::ValuesIn(cases), ZrkTest::RowName());

// The filter runs in its environment's locale, where a comma may mark a fraction; the scheduler
// reads numbers in the C locale, whatever its own.
TEST(MaxJobTimeLocaleTest, IsReadAlikeWhereACommaMarksAFraction) {
  const ZrkTest::SelectedLocale locale("de_DE.UTF-8", ZrkTest::SelectedLocale::For::CLibrary);
  if (!locale.Selected()) GTEST_SKIP() << locale.WhyNot();
  for (const Case& row : cases) {
    EXPECT_EQ(JobTimeLimit::FromText(row.text, "cupsd.conf").seconds, row.seconds) << row.name;
  }
}

// The administrator's words for where the limit comes from, which the filter's and the check's
// lines hold within a sentence.
struct WhenceCase : ZrkTest::Row {
  std::string text;
  const char* whence;
};

class WhenceTest : public ::testing::TestWithParam<WhenceCase> {};

TEST_P(WhenceTest, NamesTheLineOrTheDefaultAsANounPhrase) {
  EXPECT_EQ(JobTimeLimit::FromText(GetParam().text, "/etc/cups/cupsd.conf").whence, GetParam().whence);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WhenceTest,
    ::testing::Values(
        WhenceCase{"Seconds", "MaxJobTime 20\n", "MaxJobTime 20 of /etc/cups/cupsd.conf"},
        WhenceCase{"Zero", "MaxJobTime 0\n", "MaxJobTime 0 of /etc/cups/cupsd.conf"},
        WhenceCase{"AnotherForm", "MaxJobTime 1.5h\n", "MaxJobTime 1.5h of /etc/cups/cupsd.conf (5400 s)"},
        WhenceCase{"AnotherFormOfNoLimit", "MaxJobTime off\n", "MaxJobTime off of /etc/cups/cupsd.conf (no limit)"},
        WhenceCase{"RefusedLater", "MaxJobTime 30\nMaxJobTime bogus\n",
                   "MaxJobTime 30 of /etc/cups/cupsd.conf (the scheduler refuses the later MaxJobTime bogus)"},
        WhenceCase{"AnotherFormAndRefusedLater", "MaxJobTime 2m\nMaxJobTime\n",
                   "MaxJobTime 2m of /etc/cups/cupsd.conf (120 s; the scheduler refuses the later MaxJobTime "
                   "without a value)"},
        WhenceCase{"NoneNamed", "LogLevel warn\n",
                   "the default MaxJobTime of CUPS (10800 s; /etc/cups/cupsd.conf names none)"},
        WhenceCase{"OnlyRefused", "MaxJobTime 20sec\n",
                   "the default MaxJobTime of CUPS (10800 s; the scheduler refuses MaxJobTime 20sec in "
                   "/etc/cups/cupsd.conf)"},
        WhenceCase{"ControlCharactersInTheFile", "MaxJobTime 30\nMaxJobTime 1\x1b[2J\x7f\n",
                   "MaxJobTime 30 of /etc/cups/cupsd.conf (the scheduler refuses the later MaxJobTime 1 [2J )"}),
    ZrkTest::RowName());

// The file itself.
TEST(JobTimeLimitFileTest, IsTheLocalSchedulersConfiguration) {
  ZrkTest::WriteFile("/etc/cups/cupsd.conf", "LogLevel warn\nMaxJobTime 45\n");

  const JobTimeLimit::Limit limit = JobTimeLimit::Read();

  EXPECT_EQ(limit.seconds, 45);
  EXPECT_EQ(limit.whence, "MaxJobTime 45 of /etc/cups/cupsd.conf");
}

TEST(JobTimeLimitFileTest, MissingLeavesTheDefault) {
  const JobTimeLimit::Limit limit = JobTimeLimit::Read("/nonexistent/cupsd.conf");

  EXPECT_EQ(limit.seconds, 10800);
  EXPECT_EQ(limit.whence, "the default MaxJobTime of CUPS (10800 s; /nonexistent/cupsd.conf is missing)");
  EXPECT_TRUE(limit.readFailure.empty());
}

TEST(JobTimeLimitFileTest, UnreadableLeavesTheDefaultAndSaysWhy) {
  const std::string folder = ZrkTest::ScratchFolder() + "/cupsd.conf";
  mkdir(folder.c_str(), 0755);

  const JobTimeLimit::Limit limit = JobTimeLimit::Read(folder);

  EXPECT_EQ(limit.seconds, 10800);
  EXPECT_EQ(limit.readFailure, folder + " cannot be read: Is a directory");
  EXPECT_EQ(limit.whence, "the default MaxJobTime of CUPS (10800 s; " + folder + " cannot be read: Is a directory)");
}

// libcups reads a gzip-compressed file as its content, and so does the scheduler; the filter has
// no decompressor, and says so rather than reading no MaxJobTime in it.
TEST(JobTimeLimitFileTest, CompressedLeavesTheDefaultAndSaysWhy) {
  const std::string path = ZrkTest::ScratchFolder() + "/cupsd.conf";
  ZrkTest::WriteFile(path, ZrkTest::Gzip("MaxJobTime 30\n"));

  const JobTimeLimit::Limit limit = JobTimeLimit::Read(path);

  EXPECT_EQ(limit.seconds, 10800);
  EXPECT_EQ(limit.readFailure, path + " cannot be read: it is gzip-compressed");
}

}  // namespace
