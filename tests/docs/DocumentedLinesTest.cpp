// What the manual pages and the documents say against what the code does. Every line with CUPS's
// prefixes ("ERROR:", "WARNING:", "INFO:") that the filter or the notifier can write is in their
// manual pages; every line a manual page or a Markdown document quotes, those and the system's own
// ("[ZRK][debug] 812 ..."), is one the code writes; and they name the version that is built. The
// code's lines are read from its calls of the log functions, whose message is a format string:
// "{}" stands for a part that differs from line to line, as an italic word or an example does in
// the documents. And the numbers they give (bounds, timeouts, waits) are those the tests pin.
#include <dirent.h>
#include <gmock/gmock.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DocumentedNumbers.h"
#include "Files.h"
#include "LogLines.h"
#include "RowName.h"

namespace {

const std::string source = ZRK_SOURCE_DIR;

std::vector<std::string> FilesIn(const std::string& folder, const std::string& ending) {
  std::vector<std::string> files;
  if (DIR* dir = opendir((source + "/" + folder).c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
        files.push_back(folder + "/" + name);
      }
    }
    closedir(dir);
  }
  return files;
}

// A line the code writes: its kind ("ERROR: ", ..., "debug", "error") and its format string.
struct CodeLine {
  std::string prefix;
  std::string format;
  std::string where;
};

// The string literals that follow the call, joined as the compiler joins adjacent ones.
std::string JoinedLiterals(const std::string& text, std::size_t at) {
  static const std::regex literal(R"re(^\s*"((?:[^"\\]|\\.)*)")re");
  std::string joined;
  std::smatch match;
  std::string rest = text.substr(at);
  while (std::regex_search(rest, match, literal)) {
    joined += match[1].str();
    rest = match.suffix().str();
  }
  return joined;
}

std::vector<CodeLine> CodeLines() {
  static const std::regex call(R"(Log::(CupsError|CupsWarning|CupsInfo|Debug|Error)\()");
  const std::pair<const char*, const char*> prefixes[] = {{"CupsError", "ERROR: "},
                                                          {"CupsWarning", "WARNING: "},
                                                          {"CupsInfo", "INFO: "},
                                                          {"Debug", "debug"},
                                                          {"Error", "error"}};
  std::vector<CodeLine> lines;
  for (const char* folder : {"filter", "notifier", "common"}) {
    for (const std::string& file : FilesIn(folder, ".cpp")) {
      const std::string text = ZrkTest::ReadFile(source + "/" + file);
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        const std::string format = JoinedLiterals(text, static_cast<std::size_t>(it->position() + it->length()));
        if (format.empty()) continue;  // a message built elsewhere
        for (const auto& [function, prefix] : prefixes) {
          if ((*it)[1] == function) lines.push_back({prefix, format, file});
        }
      }
    }
  }
  return lines;
}

bool IsCupsPrefix(const std::string& prefix) { return prefix.back() == ' '; }

// The format string as a pattern: its fields match any text, the rest itself.
std::regex PatternOf(const CodeLine& line) {
  static const std::regex field(R"(\{[^}]*\})");
  static const std::regex special(R"([.^$|()\[\]*+?\\{}])");
  std::string pattern;
  std::string rest = line.format;
  std::smatch match;
  while (std::regex_search(rest, match, field)) {
    pattern += std::regex_replace(match.prefix().str(), special, R"(\$&)") + ".+";
    rest = match.suffix().str();
  }
  pattern += std::regex_replace(rest, special, R"(\$&)");
  return std::regex((IsCupsPrefix(line.prefix) ? line.prefix : std::string()) + pattern);
}

// A line a document quotes: its kind, as for the code, and its text (the message alone for the
// system's own lines).
struct QuotedLine {
  std::string prefix;
  std::string text;
  std::string where;
};

// The text of a roff line, its font changes and escapes undone.
std::string PlainRoff(std::string line) {
  line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
  line = std::regex_replace(line, std::regex(R"(\\\(aq)"), "'");
  line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
  line = std::regex_replace(line, std::regex(R"(\\&)"), "");
  return line;
}

void TakeQuotes(const std::string& text, const std::string& where, std::vector<QuotedLine>& quoted) {
  static const std::regex cups(R"((?:^|`)((ERROR|WARNING|INFO): [^`]*))");
  static const std::regex own(R"((?:^|`)\[ZRK\]\[(debug|error)\] [0-9]+( [^`]*))");
  for (const std::string& line : ZrkTest::Lines(text)) {
    const std::string plain = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
    for (auto it = std::sregex_iterator(plain.begin(), plain.end(), cups); it != std::sregex_iterator(); ++it) {
      quoted.push_back({(*it)[2].str() + ": ", (*it)[1].str(), where});
    }
    for (auto it = std::sregex_iterator(plain.begin(), plain.end(), own); it != std::sregex_iterator(); ++it) {
      quoted.push_back({(*it)[1].str(), (*it)[2].str(), where});
    }
  }
}

// The manual pages' lines: the tags of their DIAGNOSTICS, and whatever their examples show.
std::vector<QuotedLine> ManualPageLines(const std::string& page) {
  std::string plain;
  for (const std::string& line : ZrkTest::Lines(ZrkTest::ReadFile(source + "/" + page))) plain += PlainRoff(line);
  std::vector<QuotedLine> quoted;
  TakeQuotes(plain, page, quoted);
  return quoted;
}

std::vector<QuotedLine> QuotedLines() {
  std::vector<QuotedLine> quoted;
  for (const std::string& page : FilesIn("man", ".8")) {
    for (QuotedLine& line : ManualPageLines(page)) quoted.push_back(std::move(line));
  }
  std::vector<std::string> documents = FilesIn("docs", ".md");
  documents.push_back("README.md");
  documents.push_back("DEVELOPING.md");
  for (const std::string& document : documents) {
    if (!ZrkTest::Exists(source + "/" + document)) continue;
    TakeQuotes(ZrkTest::ReadFile(source + "/" + document), document, quoted);
  }
  return quoted;
}

bool Matches(const QuotedLine& quoted, const CodeLine& code) {
  return quoted.prefix == code.prefix && std::regex_match(quoted.text, PatternOf(code));
}

TEST(DocumentedLines, EveryLineForTheAdministratorIsInTheManualPages) {
  std::vector<QuotedLine> documented;
  for (const char* page : {"man/zrk-filter.8", "man/zrk-notifier.8"}) {
    for (QuotedLine& line : ManualPageLines(page)) documented.push_back(std::move(line));
  }
  for (const CodeLine& code : CodeLines()) {
    if (!IsCupsPrefix(code.prefix)) continue;
    bool found = false;
    for (const QuotedLine& line : documented) found = found || Matches(line, code);
    EXPECT_TRUE(found) << code.where << " writes \"" << code.prefix << code.format << "\", which no manual page lists";
  }
}

TEST(DocumentedLines, EveryQuotedLineIsOneTheCodeWrites) {
  const std::vector<CodeLine> code = CodeLines();
  const std::vector<QuotedLine> quoted = QuotedLines();
  ASSERT_FALSE(quoted.empty());
  for (const QuotedLine& line : quoted) {
    bool found = false;
    for (const CodeLine& written : code) found = found || Matches(line, written);
    const std::string shown = IsCupsPrefix(line.prefix) ? line.text : "[ZRK][" + line.prefix + "] N" + line.text;
    EXPECT_TRUE(found) << line.where << " quotes \"" << shown << "\", which no program writes";
  }
}

// error_log writes an apostrophe, a double quote or a backslash of a line with an escape before
// it, so such a line would read otherwise there than in lpstat and the documents.
TEST(DocumentedLines, LinesForTheAdministratorReadTheSameInErrorLog) {
  for (const CodeLine& code : CodeLines()) {
    if (!IsCupsPrefix(code.prefix)) continue;
    EXPECT_EQ(code.format.find_first_of("'\"\\"), std::string::npos) << code.where << ": " << code.format;
  }
}

// A phrase of the documents that names one of the documented numbers, and the numbers it may name.
struct NumberPhrase : ZrkTest::Row {
  std::string pattern;  // its number as the regular expression's one group
  std::vector<long long> numbers;
};

class DocumentedNumbers : public ::testing::TestWithParam<NumberPhrase> {};

// Wherever a manual page or a document says it, the phrase names a number the tests pin
// (DocumentedNumbers.h, itself pinned to the product's constants); and it is said somewhere.
TEST_P(DocumentedNumbers, AreTheOnesTheTestsPin) {
  const std::regex phrase(GetParam().pattern);
  std::vector<std::string> documents = FilesIn("man", ".8");
  for (const std::string& page : FilesIn("man", ".7")) documents.push_back(page);
  for (const std::string& document : FilesIn("docs", ".md")) documents.push_back(document);
  documents.push_back("README.md");
  documents.push_back("DEVELOPING.md");
  std::size_t said = 0;
  for (const std::string& document : documents) {
    const std::string text = PlainRoff(ZrkTest::ReadFile(source + "/" + document));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), phrase); it != std::sregex_iterator(); ++it) {
      ++said;
      EXPECT_THAT(GetParam().numbers, testing::Contains(std::stoll((*it)[1].str())))
          << document << " says \"" << (*it)[0].str() << "\"";
    }
  }
  EXPECT_GT(said, 0u) << "no document says it";
}

namespace Documented = ZrkTest::Documented;
long long Seconds(std::chrono::seconds time) { return time.count(); }
long long Number(std::size_t number) { return static_cast<long long>(number); }

INSTANTIATE_TEST_SUITE_P(
    Phrases, DocumentedNumbers,
    testing::Values(
        NumberPhrase{"LineBound", "answer line longer than ([0-9]+) bytes", {Number(Documented::answerLineLimit)}},
        NumberPhrase{"HeadBound", "answer head longer than ([0-9]+) bytes", {Number(Documented::answerHeadLimit)}},
        NumberPhrase{
            "HeaderLinesBound", "more than ([0-9]+) header lines", {Number(Documented::answerHeaderLinesLimit)}},
        NumberPhrase{"SizeBound", "answer longer than ([0-9]+) bytes", {Number(Documented::answerSizeLimit)}},
        NumberPhrase{"NestingBound", "nested deeper than ([0-9]+) levels", {Number(Documented::answerNestingLimit)}},
        NumberPhrase{"ReadTimeout",
                     "did not answer within ([0-9]+) s",
                     {Seconds(Documented::serviceReadTimeout), Seconds(Documented::jobReportReadTimeout)}},
        NumberPhrase{"ReadTimeoutOrDeadline",
                     "did not finish its answer within ([0-9]+) s",
                     {Seconds(Documented::serviceReadTimeout), Seconds(Documented::serviceDeadline),
                      Seconds(Documented::jobReportReadTimeout), Seconds(Documented::jobReportDeadline)}},
        NumberPhrase{"HoldBackWait", "nobody cancelled it within ([0-9]+) s", {Seconds(Documented::holdBackWait)}},
        NumberPhrase{"StrictRetry", "asked again every ([0-9]+) s", {Seconds(Documented::strictRetry)}},
        NumberPhrase{"OwedChangeRetry", "tries again every ([0-9]+) s", {Seconds(Documented::owedChangeRetry)}},
        NumberPhrase{"OwedChangeRetryLine",
                     "asking again in ([0-9]+) s or at the next event",
                     {Seconds(Documented::owedChangeRetry)}},
        NumberPhrase{"CheckTime", "from [0-9]+ to [0-9]+; ([0-9]+) by default", {Seconds(Documented::checkTime)}},
        NumberPhrase{
            "CheckLeastTime", "from ([0-9]+) to [0-9]+; [0-9]+ by default", {Seconds(Documented::checkLeastTime)}},
        NumberPhrase{
            "CheckMostTime", "from [0-9]+ to ([0-9]+); [0-9]+ by default", {Seconds(Documented::checkMostTime)}},
        NumberPhrase{
            "CheckSchedulerShare", "a third of it, at most ([0-9]+) s", {Seconds(Documented::checkSchedulerShare)}},
        NumberPhrase{"CheckFirstLine", "as many as fit in ([0-9]+) bytes", {Number(Documented::checkFirstLineLimit)}},
        NumberPhrase{"CheckPpdSize", "larger than ([0-9]+) MiB", {Documented::checkPpdSizeLimit / (1024L * 1024)}},
        NumberPhrase{"HelpersDeadlines",
                     "did not finish answering within ([0-9]+) s",
                     {Seconds(Documented::removalSchedulerDeadline), Seconds(Documented::registerDeadline)}},
        NumberPhrase{"RegisterRestartWait",
                     "waits, up to ([0-9]+) s, until the scheduler answers again",
                     {Seconds(Documented::registerRestartWait)}},
        NumberPhrase{
            "RegisterDeadline", "restart included, ends within ([0-9]+) s", {Seconds(Documented::registerDeadline)}}),
    ZrkTest::RowName());

// The manual pages and the documents name the version the package is built as.
TEST(DocumentedVersion, IsTheVersionOfTheBuild) {
  static const std::regex named(R"((zrk\\?-print\\?-agent\\?-cups[ _])([0-9][0-9.]*[0-9]))");
  std::vector<std::string> documents = FilesIn("man", ".8");
  for (const std::string& page : FilesIn("man", ".7")) documents.push_back(page);
  documents.push_back("README.md");
  documents.push_back("DEVELOPING.md");
  for (const std::string& document : documents) {
    const std::string text = ZrkTest::ReadFile(source + "/" + document);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it) {
      EXPECT_EQ((*it)[2].str(), ZRK_VERSION) << document << " names " << (*it)[0].str();
    }
  }
}

}  // namespace
