/*
 * Turns the tags in the DIAGNOSTICS section of a manual page into regular expressions and matches
 * a check's output against them. The constructor reads the page once and sorts the patterns by
 * subsection: whole lines, figures, and the parts and remedies, which it joins into one pattern
 * for a queue's line. The two queries then match against what it stored and change nothing.
 */
#include "ManualPageLines.h"

#include <sstream>

#include "Files.h"
#include "LogLines.h"

namespace ZrkTest {
namespace {

// A roff tag as a pattern: an italic run matches any text; every other font change and escape
// is undone, and the rest matches itself.
std::string PatternOf(std::string tag) {
  // The replacement \$& used with it writes a backslash before each match, so "a.b (c)" becomes
  // "a\.b \(c\)".
  static const std::regex special(R"([.^$|()\[\]*+?\\{}])");
  tag = std::regex_replace(tag, std::regex(R"(\\-)"), "-");
  tag = std::regex_replace(tag, std::regex(R"(\\\(aq)"), "'");
  tag = std::regex_replace(tag, std::regex(R"(\\\(cq)"), "\u2019");
  tag = std::regex_replace(tag, std::regex(R"(\\\[u([0-9A-F]{4})\])"), "<U+$1>");
  tag = std::regex_replace(tag, std::regex(R"(\\&)"), "");
  tag = std::regex_replace(tag, std::regex(R"(\\e)"), "\\");
  std::string pattern;
  std::smatch italic;
  // Not greedy, so two italic words in one tag stay two wildcards; a run counts once \fP or \fR
  // closes it.
  const std::regex run(R"(\\fI(.*?)\\f[PR])");
  while (std::regex_search(tag, italic, run)) {
    std::string before = std::regex_replace(italic.prefix().str(), std::regex(R"(\\f[BRP])"), "");
    pattern += std::regex_replace(before, special, R"(\$&)") + ".+";
    // Comes last in the loop: the match holds iterators into tag, which this assignment makes
    // invalid.
    tag = italic.suffix().str();
  }
  tag = std::regex_replace(tag, std::regex(R"(\\f[BRP])"), "");
  pattern += std::regex_replace(tag, special, R"(\$&)");
  // The roff spelling of characters beyond ASCII, back to themselves.
  pattern = std::regex_replace(pattern, std::regex("<U\\+00A6>"), "\u00a6");
  pattern = std::regex_replace(pattern, std::regex("<U\\+2019>"), "\u2019");
  return pattern;
}

// Groups each pattern without capturing it: "a" and "b" give "(?:(?:a)|(?:b))".
std::string Alternatives(const std::vector<std::string>& patterns) {
  std::string joined;
  for (const std::string& pattern : patterns) joined += (joined.empty() ? "" : "|") + ("(?:" + pattern + ")");
  return "(?:" + joined + ")";
}

}  // namespace

ManualPageLines::ManualPageLines(const std::string& path) {
  std::vector<std::string> parts;
  std::vector<std::string> remedies;
  std::string section;
  std::string subsection;
  bool tagNext = false;
  for (std::string line : Lines(ReadFile(path))) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.rfind(".SH ", 0) == 0) section = line.substr(4);
    if (line.rfind(".SS ", 0) == 0) subsection = line.substr(4);
    if (section != "DIAGNOSTICS") continue;
    if (line == ".TP" || line == ".TQ") {
      tagNext = true;
      continue;
    }
    // Of an entry, just the line right after .TP or .TQ is taken; its description is passed over.
    if (!tagNext) continue;
    tagNext = false;
    if (subsection == "Lines") lines_.emplace_back(PatternOf(line));
    if (subsection == "Parts of a queue line") parts.push_back(PatternOf(line));
    if (subsection == "What to do about a queue") remedies.push_back(PatternOf(line));
    if (subsection == "Performance data") figures_.emplace_back(PatternOf(line));
  }
  // Built after the loop, once the parts and remedies are complete. At least one part is required,
  // remedies may be absent, and a name that holds blanks must stand in quotes.
  queueLine_ = std::regex("(OK|WARNING|UNKNOWN|CRITICAL) queue (\\S+|\".*\"): \\S+(, " + Alternatives(parts) + ")+(; " +
                          Alternatives(remedies) + ")*");
}

bool ManualPageLines::ListsPerformanceData(const std::string& performanceData) const {
  std::vector<std::string> figures;
  std::istringstream words(performanceData);
  for (std::string figure; words >> figure;) figures.push_back(figure);
  // Also keeps figures_[at] within range below.
  if (figures.size() != figures_.size()) return false;
  for (std::size_t at = 0; at < figures.size(); ++at) {
    if (!std::regex_match(figures[at], figures_[at])) return false;
  }
  return true;
}

bool ManualPageLines::Lists(const std::string& line) const {
  if (std::regex_match(line, queueLine_)) return true;
  for (const std::regex& listed : lines_) {
    if (std::regex_match(line, listed)) return true;
  }
  return false;
}

}  // namespace ZrkTest
