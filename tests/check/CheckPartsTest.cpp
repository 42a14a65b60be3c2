// The parts of zrk-print-agent-check that decide without the system: how a PPD, a log level, a
// line of the kernel's socket tables and the command line are read, how the findings make the
// exit status, and how the lines and the JSON document are written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Files.h"
#include "RowName.h"
#include "scheduler-client/Directives.h"

#include "check/Figures.h"
#include "check/Finding.h"
#include "check/LineText.h"
#include "check/LogLevelCheck.h"
#include "check/Options.h"
#include "check/PortOwner.h"
#include "check/PpdDriver.h"
#include "check/Report.h"

namespace {

using namespace AgentUnix;
using Check::Status;
using ZrkTest::Row;

// These three filter lines carry no line end. A row adds "\n" or "\r\n" itself, and must do so
// before it appends another line, or the two would run together.
const std::string current = R"(*cupsFilter2: "application/vnd.cups-pdf application/vnd.cups-zrk 0 zrk-filter")";
// Differs from the current line in its source type alone, application/pdf in place of
// application/vnd.cups-pdf, and that difference makes the expected kind Older.
const std::string older = R"(*cupsFilter2: "application/pdf application/vnd.cups-zrk 0 zrk-filter")";
// Tells of raw jobs without making a driver current: beside the current line the kind stays
// Current, alone it is OtherLine, and rawJobsToo is true both times.
const std::string raw = R"(*cupsFilter2: "application/vnd.cups-raw application/vnd.cups-zrk -1 zrk-filter")";
// Ends with a line end, so that a filter line appended to it starts a line of its own. It holds no
// filter line itself and so has no part in the expected kind.
const std::string header = "*PPD-Adobe: \"4.3\"\n*NickName: \"ZRK Print Agent Queue\"\n";

// The first string of a row initialises the base Row, the rest these members in their order. A
// member inserted between them would shift the values of the existing rows.
struct PpdRow : Row {
  std::string ppd;
  PpdDriver::Kind kind;
  // Expected apart from the kind, as a raw line may stand beside the current line or alone.
  bool rawJobsToo;
};

class PpdDrivers : public ::testing::TestWithParam<PpdRow> {};

TEST_P(PpdDrivers, AreToldByTheirFilterLines) {
  const PpdDriver::Driver driver = PpdDriver::FromPpd(GetParam().ppd);
  EXPECT_EQ(driver.kind, GetParam().kind);
  EXPECT_EQ(driver.rawJobsToo, GetParam().rawJobsToo);
}

// The rows fix three rules. The order of the lines does not matter (RawLineFirst equals
// CurrentWithRawJobs), the current line outweighs an older one, and the program must be zrk-filter
// itself or a path ending in "/zrk-filter". Thus "not-zrk-filter" gives WithoutFilter although its
// end matches, while a cupsFilter line that does name zrk-filter gives OtherLine.
INSTANTIATE_TEST_SUITE_P(
    Ppds, PpdDrivers,
    ::testing::Values(
        PpdRow{"Current", header + current + "\n", PpdDriver::Kind::Current, false},
        PpdRow{"CurrentWithRawJobs", header + current + "\n" + raw + "\n", PpdDriver::Kind::Current, true},
        PpdRow{"RawLineFirst", header + raw + "\n" + current + "\n", PpdDriver::Kind::Current, true},
        PpdRow{"Older", header + older + "\n", PpdDriver::Kind::Older, false},
        // A queue given the new line beside the old one takes the prepared PDF.
        PpdRow{"OlderAndCurrent", header + older + "\n" + current + "\n", PpdDriver::Kind::Current, false},
        PpdRow{"WindowsLineEnds", header + current + "\r\n", PpdDriver::Kind::Current, false},
        PpdRow{"OtherSpacing", "*cupsFilter2: \"application/vnd.cups-pdf   application/vnd.cups-zrk 0   zrk-filter\"\n",
               PpdDriver::Kind::Current, false},
        PpdRow{"FilterByItsPath",
               R"(*cupsFilter2: "application/vnd.cups-pdf application/vnd.cups-zrk 0 /usr/lib/cups/filter/zrk-filter")",
               PpdDriver::Kind::Current, false},
        // A program's name as long as the filter's, which a look for "/zrk-filter" at its end must not
        // read out of bounds.
        PpdRow{"AnotherProgramOfTheSameLength",
               R"(*cupsFilter2: "application/vnd.cups-pdf application/vnd.cups-zrk 0 rastertohp")",
               PpdDriver::Kind::WithoutFilter, false},
        PpdRow{"AnotherProgramOfASimilarName",
               R"(*cupsFilter2: "application/vnd.cups-pdf application/vnd.cups-zrk 0 not-zrk-filter")",
               PpdDriver::Kind::WithoutFilter, false},
        PpdRow{"OldStyleFilterLine", R"(*cupsFilter: "application/vnd.cups-pdf 0 zrk-filter")",
               PpdDriver::Kind::OtherLine, false},
        PpdRow{"RawJobsAlone", header + raw + "\n", PpdDriver::Kind::OtherLine, true},
        PpdRow{"CommentedOut", "*% " + current + "\n", PpdDriver::Kind::WithoutFilter, false},
        PpdRow{"AnotherDriver", header + R"(*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -")",
               PpdDriver::Kind::WithoutFilter, false},
        PpdRow{"Empty", "", PpdDriver::Kind::WithoutFilter, false}),
    ZrkTest::RowName());

// Reads the real PPDs instead of the constants above, so that a changed filter line in a model
// fails here even while the rows still pass.
TEST(PpdDriver, TheShippedModelsAreCurrent) {
  const std::string shipped = ZrkTest::ReadFile(ZRK_SOURCE_DIR "/filter/zrk-print-agent.ppd");
  EXPECT_EQ(PpdDriver::FromPpd(shipped).kind, PpdDriver::Kind::Current);
  const PpdDriver::Driver rawModel = PpdDriver::FromPpd(ZrkTest::ReadFile(ZRK_RAW_JOBS_PPD_PATH));
  EXPECT_EQ(rawModel.kind, PpdDriver::Kind::Current);
  EXPECT_TRUE(rawModel.rawJobsToo);
}

// The value of a PPD's keyword line ("*NickName: \"ZRK Print Agent Queue\""), quotes and all.
std::string ValueOf(const std::string& ppd, const std::string& keyword) {
  // The leading "\n*" and the ": " pin the whole keyword: a search for NickName does not stop at
  // ShortNickName. It also means that a keyword on the very first line of the PPD is not found and
  // gives "".
  const auto start = ppd.find("\n*" + keyword + ": ");
  if (start == std::string::npos) return "";
  // The 4 counts the "\n", the "*", the ":" and the blank around the keyword. In the header above
  // the line end is at 17, so NickName (8 characters) puts the value at 17 + 8 + 4 = 29, its
  // opening quote.
  const auto value = start + keyword.size() + 4;
  // Without a further line end, find gives npos and the count becomes huge; substr then cuts it to
  // the rest of the text, so a last line without a line end is read whole.
  return ppd.substr(value, ppd.find('\n', value) - value);
}

// CUPS lists a model by its NickName and keeps a queue's PPD under its PCFileName: the two models
// must differ in both, or lpinfo -m and lpadmin -m could not tell them apart.
TEST(PpdDriver, TheTwoModelsAreTwoDriversToCups) {
  const std::string shipped = ZrkTest::ReadFile(ZRK_SOURCE_DIR "/filter/zrk-print-agent.ppd");
  const std::string rawModel = ZrkTest::ReadFile(ZRK_RAW_JOBS_PPD_PATH);
  for (const char* keyword : {"NickName", "ShortNickName", "PCFileName"}) {
    // Both values must be there before they are compared: if one model lacked the keyword, its ""
    // would differ from the other's value and the last comparison would pass for the wrong reason.
    EXPECT_NE(ValueOf(shipped, keyword), "") << keyword;
    EXPECT_NE(ValueOf(rawModel, keyword), "") << keyword;
    EXPECT_NE(ValueOf(shipped, keyword), ValueOf(rawModel, keyword)) << keyword;
  }
}

struct LevelRow : Row {
  const char* level;
  Status status;
};

class LogLevels : public ::testing::TestWithParam<LevelRow> {};

// Compares the status alone; the wording of the finding is not held here.
TEST_P(LogLevels, KeepTheWarningLinesDownToWarn) {
  EXPECT_EQ(LogLevelCheck::ForLevel(GetParam().level, "LogLevel").status, GetParam().status);
}

// The border lies between warn (Ok) and error (Warning). Case is ignored, but the word must match
// whole, so "warning" does not pass as warn. A level that is not recognised gives Warning, not
// Status::Unknown.
INSTANTIATE_TEST_SUITE_P(
    Levels, LogLevels,
    ::testing::Values(LevelRow{"Debug2", "debug2", Status::Ok}, LevelRow{"Debug", "debug", Status::Ok},
                      LevelRow{"Info", "info", Status::Ok}, LevelRow{"Notice", "notice", Status::Ok},
                      LevelRow{"Warn", "warn", Status::Ok}, LevelRow{"WarnInCapitals", "WARN", Status::Ok},
                      LevelRow{"Error", "error", Status::Warning}, LevelRow{"Crit", "crit", Status::Warning},
                      LevelRow{"Alert", "alert", Status::Warning}, LevelRow{"Emerg", "emerg", Status::Warning},
                      LevelRow{"None", "none", Status::Warning}, LevelRow{"Unknown", "verbose", Status::Warning},
                      LevelRow{"WarnAsAPrefix", "warning", Status::Warning}),
    ZrkTest::RowName());

struct DirectiveRow : Row {
  std::string text;
  // std::nullopt means that the text does not set the directive, which is a different result from
  // an empty value.
  std::optional<std::string> value;
};

class LastDirectives : public ::testing::TestWithParam<DirectiveRow> {};

TEST_P(LastDirectives, AreTakenAsTheSchedulerTakesThem) {
  EXPECT_EQ(Directives::LastValue(GetParam().text, "LogLevel"), GetParam().value);
}

// A later line replaces an earlier one: debug, then error, gives "error". Blanks, tabs and the
// "\r" around the value are dropped, the directive's name is compared whole and in any case, and a
// line that starts with "#" does not count.
INSTANTIATE_TEST_SUITE_P(
    Texts, LastDirectives,
    ::testing::Values(DirectiveRow{"One", "LogLevel warn\n", "warn"},
                      DirectiveRow{"TheLastCounts", "LogLevel debug\nMaxLogSize 0\nLogLevel error\n", "error"},
                      DirectiveRow{"DirectiveInAnyCase", "loglevel info\n", "info"},
                      DirectiveRow{"IndentedWithBlanksAfter", "  LogLevel\tnotice  \r\n", "notice"},
                      DirectiveRow{"CommentedOut", "#LogLevel debug\n# LogLevel debug\n", std::nullopt},
                      DirectiveRow{"LongerDirective", "LogLevelX debug\n", std::nullopt},
                      DirectiveRow{"NoLineEndAtTheEnd", "Browsing No\nLogLevel crit", "crit"},
                      DirectiveRow{"None", "Browsing No\n", std::nullopt}),
    ZrkTest::RowName());

struct VerdictRow : Row {
  std::vector<Status> statuses;
  Status overall;
  // Not a scale of weight: Unknown exits with 3 and Critical with 2, yet Critical outweighs
  // Unknown. Taking the highest number as the overall status would be wrong.
  int exitStatus;
};

class Verdicts : public ::testing::TestWithParam<VerdictRow> {};

TEST_P(Verdicts, FollowTheMonitoringPluginsPrecedence) {
  Check::Findings findings;
  // The size before each push gives the names c0, c1 and so on, so the findings of a row stay
  // distinct.
  for (const Status status : GetParam().statuses)
    findings.push_back({"c" + std::to_string(findings.size()), status, "x", ""});
  EXPECT_EQ(Report::Overall(findings), GetParam().overall);
  EXPECT_EQ(Report::ExitStatus(Report::Overall(findings)), GetParam().exitStatus);
}

// Critical stands first, in the middle and last in different rows, so a result that merely kept
// the first or the last status would fail. Warning with Unknown gives 3, and adding Critical to
// them gives 2.
INSTANTIATE_TEST_SUITE_P(
    Findings, Verdicts,
    ::testing::Values(
        VerdictRow{"AllOk", {Status::Ok, Status::Ok}, Status::Ok, 0},
        VerdictRow{"OneWarning", {Status::Ok, Status::Warning, Status::Ok}, Status::Warning, 1},
        VerdictRow{"UnknownOverWarning", {Status::Warning, Status::Unknown}, Status::Unknown, 3},
        VerdictRow{"CriticalOverUnknown", {Status::Unknown, Status::Critical, Status::Warning}, Status::Critical, 2},
        VerdictRow{"CriticalFirst", {Status::Critical, Status::Unknown}, Status::Critical, 2},
        VerdictRow{"CriticalLast", {Status::Ok, Status::Warning, Status::Critical}, Status::Critical, 2}),
    ZrkTest::RowName());

TEST(Summary, NamesTheChecksOfEachStatusWeightiestFirst) {
  // The statuses are mixed on purpose, with the two warnings apart, so that the expected text
  // shows both the grouping by weight and the order within a group.
  const Check::Findings findings{{"a", Status::Warning, "x", "y"},
                                 {"b", Status::Ok, "x", ""},
                                 {"c", Status::Critical, "x", "y"},
                                 {"d", Status::Warning, "x", "y"},
                                 {"e", Status::Unknown, "x", "y"}};
  // Within a status the names keep the order of the findings (a before d). The OK lines are
  // counted but not named.
  EXPECT_EQ(Report::Summary(findings),
            "zrk-print-agent-check CRITICAL: 1 CRITICAL (c), 1 UNKNOWN (e), 2 WARNING (a, d), 1 OK");
  // With nothing but OK the groups give way to a plain count, and the wording stays "checks" even
  // for one.
  EXPECT_EQ(Report::Summary({{"a", Status::Ok, "x", ""}}), "zrk-print-agent-check OK: all 1 checks OK");
}

TEST(JsonReport, QuotesEveryCharacterThatJsonMust) {
  EXPECT_EQ(Report::JsonQuoted("plain"), "\"plain\"");
  EXPECT_EQ(Report::JsonQuoted("say \"x\" \\ y"), R"("say \"x\" \\ y")");
  EXPECT_EQ(Report::JsonQuoted(std::string("tab\tnew\nnul") + '\0' + "\x1f"), R"("tab\u0009new\u000anul\u0000\u001f")");
  EXPECT_EQ(Report::JsonQuoted("caf\u00e9"), "\"caf\u00e9\"") << "UTF-8 stays as it is";
  EXPECT_EQ(Report::JsonQuoted("Q|2"), R"("Q\u007c2")") << "the document holds no bar either";
}

// AsJson is called without figures here, and the document then goes from the summary straight to
// the checks, with no "figures" member.
TEST(JsonReport, HoldsTheStatusTheExitStatusAndEachCheck) {
  const Check::Findings findings{{"scheduler", Status::Ok, "answers", ""},
                                 {"queue O'Brien", Status::Warning, "a \"quoted\" word", "cupsenable O'Brien"}};
  // The apostrophe of the name comes out as U+2019 in the summary as well as in the check's own
  // entry, and an empty remedy is still written, as "". The exit status 1 is that of the overall
  // Warning.
  EXPECT_EQ(Report::AsJson(findings),
            "{\"status\":\"WARNING\",\"exit_status\":1,\"summary\":\"zrk-print-agent-check WARNING: 1 WARNING (queue "
            "O\u2019Brien), 1 OK\",\"checks\":[\n"
            "{\"name\":\"scheduler\",\"status\":\"OK\",\"found\":\"answers\",\"what_to_do\":\"\"},\n"
            "{\"name\":\"queue O\u2019Brien\",\"status\":\"WARNING\",\"found\":\"a \\\"quoted\\\" "
            "word\",\"what_to_do\":\"cupsenable O\u2019Brien\"}\n"
            "]}\n");
}

// The figures of a run: the lines by status, what was measured (U where nothing was), the time.
TEST(PerformanceData, CountsTheLinesAndGivesWhatWasMeasured) {
  // One OK, two warnings, one critical and one unknown: five lines in all, which is the maximum
  // (the last field) of the four checks_ figures.
  const Check::Findings findings{{"scheduler", Status::Ok, "x", ""},
                                 {"queue A", Status::Warning, "x", "y"},
                                 {"queue B", Status::Warning, "x", "y"},
                                 {"service", Status::Critical, "x", "y"},
                                 {"spool", Status::Unknown, "x", "y"}};
  // The stopped jobs are left out on purpose: a figure that was not measured must read U, not 0,
  // which would claim that none are stopped.
  const Figures::Measured measured{{Figures::waitingJobs, 2}, {Figures::backups, 12}, {Figures::longestWait, 310}};
  // The fields after a value are the warning and critical limits, the minimum and the maximum.
  // 0.4121 is cut to three decimals, 0.412s, and the 9 given as the check's seconds becomes the
  // maximum of the time.
  EXPECT_EQ(Figures::PerformanceData(Figures::Of(findings, measured, 0.4121, 9)),
            "checks_ok=1;;;0;5 checks_warning=2;0;;0;5 checks_critical=1;;0;0;5 checks_unknown=1;;;0;5 "
            "waiting_jobs=2;0;;0 stopped_jobs=U;;0;0 backups=12;;;0 longest_wait=310s;;;0 time=0.412s;;;0;9");
}

TEST(JsonReport, CarriesTheFiguresUnderTheirLabels) {
  const Check::Findings findings{{"scheduler", Status::Ok, "answers", ""}};
  // In JSON a figure not measured is null where the performance data has U, and the time is the
  // bare number 1.500, without unit or limits. Only the stopped jobs are given here, so the three
  // other measured figures are null.
  const std::string document = Report::AsJson(findings, Figures::Of(findings, {{Figures::stoppedJobs, 3}}, 1.5, 45));
  EXPECT_THAT(
      document,
      ::testing::HasSubstr("\"summary\":\"zrk-print-agent-check OK: all 1 checks OK\",\"figures\":{\"checks_ok\":1,"
                           "\"checks_warning\":0,\"checks_critical\":0,\"checks_unknown\":0,\"waiting_jobs\":null,"
                           "\"stopped_jobs\":3,\"backups\":null,\"longest_wait\":null,\"time\":1.500},\"checks\":[\n"));
}

TEST(TextReport, GivesThePerformanceDataAfterTheFirstLinesBar) {
  // The name already has its bar written as the characters \x7c. The summary must take it over as
  // it stands, neither escaping the backslash again nor turning it back into a bar.
  const Check::Findings findings{{"queue \"Q\\x7c2\"", Status::Warning, "x", "y"}};
  const std::string report = Report::AsText(findings, Figures::Of(findings, {}, 0.25, 45));
  // Cut at the first line end, since the performance data must stand on the first line, after its
  // one bar. With nothing measured, the four measured figures all read U but keep their limits.
  EXPECT_EQ(report.substr(0, report.find('\n')),
            "zrk-print-agent-check WARNING: 1 WARNING (queue \"Q\\x7c2\") | checks_ok=0;;;0;1 checks_warning=1;0;;0;1 "
            "checks_critical=0;;0;0;1 checks_unknown=0;;;0;1 waiting_jobs=U;0;;0 stopped_jobs=U;;0;0 backups=U;;;0 "
            "longest_wait=U;;;0 time=0.250s;;;0;45");
}

struct AgeRow : Row {
  long seconds;
  const char* text;
};

class Ages : public ::testing::TestWithParam<AgeRow> {};

// A unit is used from two of it upwards and the rest is dropped: 119 stays "119 s", 120 becomes "2
// min", and 7199 / 60 gives "119 min", not 120.
TEST_P(Ages, AreToldInTheLargestUnitThatCountsTwo) { EXPECT_EQ(LineText::Age(GetParam().seconds), GetParam().text); }

// The pairs sit on both sides of each change of unit: 119 and 120, 7199 and 7200, 172799 and
// 172800. A negative age, from a time ahead of the clock, reads as "0 s", and days are the largest
// unit, even for a year.
INSTANTIATE_TEST_SUITE_P(Ages, Ages,
                         ::testing::Values(AgeRow{"Zero", 0, "0 s"}, AgeRow{"AheadOfTheClock", -30, "0 s"},
                                           AgeRow{"LastSeconds", 119, "119 s"}, AgeRow{"TwoMinutes", 120, "2 min"},
                                           AgeRow{"LastMinutes", 7199, "119 min"}, AgeRow{"TwoHours", 7200, "2 h"},
                                           AgeRow{"LastHours", 172799, "47 h"}, AgeRow{"TwoDays", 172800, "2 d"},
                                           AgeRow{"AYear", 365L * 86400, "365 d"}),
                         ZrkTest::RowName());

struct TableRow : Row {
  std::string line;
  // When this is false, the inode and uid of the row are not compared and stand at 0 as fillers.
  bool reached;
  unsigned long inode;
  uid_t uid;
};

class SocketTables : public ::testing::TestWithParam<TableRow> {};

TEST_P(SocketTables, TellTheListenersThatTakeTheLoopbackPort) {
  const std::optional<PortOwner::Listener> listener = PortOwner::LoopbackListenerIn(GetParam().line, 56564);
  // Stops the test when the presence of a listener is wrong; the condition after it then skips the
  // fields for lines that rightly give none.
  ASSERT_EQ(listener.has_value(), GetParam().reached);
  if (listener) {
    EXPECT_EQ(listener->inode, GetParam().inode);
    EXPECT_EQ(listener->uid, GetParam().uid);
  }
}

// 56564 is DCF4; 0A is a listening socket, 01 an established connection.
const std::string tail = " 00000000:00000000 00:00000000 00000000   105        0 4711 1 0000000000000000 100 0 0 10 0";
INSTANTIATE_TEST_SUITE_P(
    Lines, SocketTables,
    ::testing::Values(
        TableRow{"Loopback", "   0: 0100007F:DCF4 00000000:0000 0A" + tail, true, 4711, 105},
        TableRow{"EveryIpv4Address", "   1: 00000000:DCF4 00000000:0000 0A" + tail, true, 4711, 105},
        TableRow{"EveryAddress",
                 "   0: 00000000000000000000000000000000:DCF4 00000000000000000000000000000000:0000 0A" + tail, true,
                 4711, 105},
        TableRow{"LoopbackMappedToIpv6",
                 "   0: 0000000000000000FFFF00000100007F:DCF4 00000000000000000000000000000000:0000 0A" + tail, true,
                 4711, 105},
        TableRow{"Ipv6Loopback",
                 "   0: 00000000000000000000000001000000:DCF4 00000000000000000000000000000000:0000 0A" + tail, false,
                 0, 0},
        TableRow{"AnotherLoopbackAddress", "   0: 0200007F:DCF4 00000000:0000 0A" + tail, false, 0, 0},
        TableRow{"AnotherPort", "   0: 0100007F:DCF5 00000000:0000 0A" + tail, false, 0, 0},
        TableRow{"AConnectionNotAListener", "   0: 0100007F:DCF4 0100007F:9C40 01" + tail, false, 0, 0},
        TableRow{"TheHeader",
                 "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode",
                 false, 0, 0},
        TableRow{"CutShort", "   0: 0100007F:DCF4 00000000:0000 0A", false, 0, 0},
        TableRow{"PortNotANumber", "   0: 0100007F:XYZ 00000000:0000 0A" + tail, false, 0, 0}),
    ZrkTest::RowName());

// json and seconds count only where the action is Check; the other rows fill them with false and
// 0.
struct CommandLine : Row {
  std::vector<const char*> arguments;
  Options::Chosen::Action action;
  bool json;
  unsigned seconds;
};

class CommandLines : public ::testing::TestWithParam<CommandLine> {};

TEST_P(CommandLines, AreTakenOrRefused) {
  // The program's name comes first, as main receives it. Unlike main's array, this one has no null
  // pointer at its end, so Parse must go by the count, also when "-t" is the last argument.
  std::vector<const char*> argv{"zrk-print-agent-check"};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const Options::Chosen chosen = Options::Parse(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(chosen.action, GetParam().action) << chosen.refusal;
  if (chosen.action == Options::Chosen::Action::Check) {
    EXPECT_EQ(chosen.json, GetParam().json);
    EXPECT_EQ(chosen.seconds, GetParam().seconds);
  }
  // Holds in both directions: a refusal has a text to show, and the other actions leave it empty.
  EXPECT_EQ(chosen.refusal.empty(), chosen.action != Options::Chosen::Action::Refuse);
}

using Action = Options::Chosen::Action;
// The seconds run from 2 to 3600, both included, and are 45 when not given. The number must be
// whole and fit: "9s" is refused, and so is 99999999999999999999, which is beyond 64 bits and must
// not wrap round to a valid value. An option given twice is refused instead of the last one
// counting, and --help stands alone.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLines,
    ::testing::Values(CommandLine{"None", {}, Action::Check, false, 45},
                      CommandLine{"Json", {"--json"}, Action::Check, true, 45},
                      CommandLine{"JsonTwice", {"--json", "--json"}, Action::Refuse, false, 0},
                      CommandLine{"Timeout", {"-t", "9"}, Action::Check, false, 9},
                      CommandLine{"TimeoutLong", {"--timeout", "30", "--json"}, Action::Check, true, 30},
                      CommandLine{"TimeoutWithEquals", {"--timeout=12"}, Action::Check, false, 12},
                      CommandLine{"LeastTimeout", {"-t", "2"}, Action::Check, false, 2},
                      CommandLine{"MostTimeout", {"-t", "3600"}, Action::Check, false, 3600},
                      CommandLine{"TimeoutTooShort", {"-t", "1"}, Action::Refuse, false, 0},
                      CommandLine{"TimeoutTooLong", {"-t", "3601"}, Action::Refuse, false, 0},
                      CommandLine{"TimeoutZero", {"-t", "0"}, Action::Refuse, false, 0},
                      CommandLine{"TimeoutNotANumber", {"-t", "9s"}, Action::Refuse, false, 0},
                      CommandLine{"TimeoutNegative", {"-t", "-5"}, Action::Refuse, false, 0},
                      CommandLine{"TimeoutHuge", {"-t", "99999999999999999999"}, Action::Refuse, false, 0},
                      CommandLine{"TimeoutWithoutValue", {"-t"}, Action::Refuse, false, 0},
                      CommandLine{"TimeoutTwice", {"-t", "5", "-t", "6"}, Action::Refuse, false, 0},
                      CommandLine{"Help", {"--help"}, Action::Help, false, 0},
                      CommandLine{"Version", {"--version"}, Action::Version, false, 0},
                      CommandLine{"HelpAndMore", {"--help", "--json"}, Action::Refuse, false, 0},
                      CommandLine{"Other", {"-v"}, Action::Refuse, false, 0},
                      CommandLine{"JsonAndOther", {"--json", "now"}, Action::Refuse, false, 0},
                      CommandLine{"Empty", {""}, Action::Refuse, false, 0}),
    ZrkTest::RowName());

}  // namespace
