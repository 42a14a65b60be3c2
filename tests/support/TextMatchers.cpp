/*
 * GoogleMock matchers for lists of lines, texts and the log of a finished run, written so that a
 * failure tells what differed. The classes hold what is expected and do the comparing; tests get
 * them through the functions at the end, which hand each new object to MakeMatcher, and the
 * Matcher it returns owns the object. Matching changes nothing in a matcher, so one can be asked
 * repeatedly.
 */
#include "TextMatchers.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <regex>
#include <utility>

#include "LogLines.h"

namespace ZrkTest {
namespace {

constexpr std::size_t shownLineLength = 300;

// A line as a failure shows it: without its line feed, cut short when long.
std::string Shown(const std::string& line) {
  // Only one line feed goes, and only from the end; an empty line must be ruled out before back()
  // is called.
  std::string text = !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
  if (text.size() > shownLineLength) {
    // The size is read before text is replaced, so it tells the uncut length: a line of 999 bytes
    // shows its first 300 and then "... (999 bytes)".
    text = text.substr(0, shownLineLength) + "... (" + std::to_string(text.size()) + " bytes)";
  }
  return text;
}

// The two lists as a diff, from the longest common run of lines: what both have, what only the
// expected list has ("- "), what only the actual one has ("+ ").
std::string Diff(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  const std::size_t rows = expected.size();
  const std::size_t columns = actual.size();
  // common[i][j]: the longest common run of expected[i..] and actual[j..].
  std::vector<std::vector<std::size_t>> common(rows + 1, std::vector<std::size_t>(columns + 1, 0));
  // Filled from the end, since a cell needs its neighbours below and to the right; the extra row
  // and column of zeros stand for a list that has run out. Testing i-- > 0 lets the unsigned index
  // reach 0 without wrapping inside the loop.
  for (std::size_t i = rows; i-- > 0;) {
    for (std::size_t j = columns; j-- > 0;) {
      common[i][j] = expected[i] == actual[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::string diff;
  std::size_t i = 0;
  std::size_t j = 0;
  // Walks the table from the start, dropping the line whose loss keeps the longer common run. For
  // expected a, b, c and actual a, c: a is common, then b against c finds 1 below and 0 to the
  // right, so b is shown as "- ", and c is common again.
  while (i < rows || j < columns) {
    if (i < rows && j < columns && expected[i] == actual[j]) {
      diff += "    " + Shown(expected[i++]) + "\n";
      ++j;
    } else if (i < rows && (j == columns || common[i + 1][j] >= common[i][j + 1])) {
      diff += "  - " + Shown(expected[i++]) + "\n";
    } else {
      diff += "  + " + Shown(actual[j++]) + "\n";
    }
  }
  return diff;
}

class LinesAreMatcher : public testing::MatcherInterface<const std::vector<std::string>&> {
 public:
  explicit LinesAreMatcher(std::vector<std::string> expected) : expected_(std::move(expected)) {}

  bool MatchAndExplain(const std::vector<std::string>& lines, testing::MatchResultListener* listener) const override {
    // Whole lines are compared, line feeds included, while the diff shows them through Shown.
    if (lines == expected_) return true;
    *listener << "whose lines differ from the expected ones (- expected, + came):\n" << Diff(expected_, lines);
    return false;
  }
  void DescribeTo(std::ostream* out) const override { *out << "are " << expected_.size() << " lines as listed"; }
  void DescribeNegationTo(std::ostream* out) const override {
    *out << "are not the " << expected_.size() << " lines listed";
  }

 private:
  std::vector<std::string> expected_;
};

class PatternMatcher : public testing::MatcherInterface<const std::string&> {
 public:
  // The expression is compiled once, here; a malformed pattern throws std::regex_error when the
  // matcher is made, not when it is used.
  PatternMatcher(std::string pattern, bool whole) : pattern_(std::move(pattern)), regex_(pattern_), whole_(whole) {}

  bool MatchAndExplain(const std::string& text, testing::MatchResultListener* listener) const override {
    // In the default grammar "." matches no line feed, so a pattern for a whole text of several
    // lines has to spell the line feeds out.
    const bool matches = whole_ ? std::regex_match(text, regex_) : std::regex_search(text, regex_);
    if (!matches && text.find('\n') != std::string::npos) *listener << "whose lines are:\n" << Abridged(text);
    return matches;
  }
  void DescribeTo(std::ostream* out) const override {
    *out << (whole_ ? "fully matches" : "contains a match of") << " the regular expression /" << pattern_ << "/";
  }
  void DescribeNegationTo(std::ostream* out) const override {
    *out << (whole_ ? "does not fully match" : "contains no match of") << " the regular expression /" << pattern_
         << "/";
  }

 private:
  // Must stay declared before regex_: members are initialised in this order, and regex_ is built
  // from pattern_ once the argument has been moved from.
  std::string pattern_;
  std::regex regex_;
  bool whole_;
};

class LogLineMatcher : public testing::MatcherInterface<const ProcessResult&> {
 public:
  LogLineMatcher(std::string level, std::optional<pid_t> pid, std::string message)
      : level_(std::move(level)), pid_(pid), message_(std::move(message)) {}

  bool MatchAndExplain(const ProcessResult& result, testing::MatchResultListener*) const override {
    // Without a pid of its own the matcher takes that of the run it is given, which is known only
    // now.
    return HasLogLine(result.errors, level_, pid_.value_or(result.pid), message_);
  }
  void DescribeTo(std::ostream* out) const override {
    *out << "wrote a [ZRK][" << level_ << "] line of " << PidText() << " whose message fully matches /" << message_
         << "/";
  }
  void DescribeNegationTo(std::ostream* out) const override {
    *out << "wrote no [ZRK][" << level_ << "] line of " << PidText() << " whose message fully matches /" << message_
         << "/";
  }

 private:
  std::string PidText() const { return pid_ ? "pid " + std::to_string(*pid_) : std::string("its pid"); }

  std::string level_;
  // Empty stands for the pid of the run matched, which is why PidText can only say "its pid".
  std::optional<pid_t> pid_;
  std::string message_;
};

}  // namespace

testing::Matcher<const std::vector<std::string>&> LinesAre(std::vector<std::string> expected) {
  return testing::MakeMatcher(new LinesAreMatcher(std::move(expected)));
}

testing::Matcher<const std::string&> FullyMatches(const std::string& pattern) {
  return testing::MakeMatcher(new PatternMatcher(pattern, true));
}

testing::Matcher<const std::string&> ContainsMatch(const std::string& pattern) {
  return testing::MakeMatcher(new PatternMatcher(pattern, false));
}

testing::Matcher<const ProcessResult&> WroteLogLine(const std::string& level, const std::string& message) {
  return testing::MakeMatcher(new LogLineMatcher(level, std::nullopt, message));
}

testing::Matcher<const ProcessResult&> WroteLogLine(const std::string& level, pid_t pid, const std::string& message) {
  return testing::MakeMatcher(new LogLineMatcher(level, pid, message));
}

}  // namespace ZrkTest
