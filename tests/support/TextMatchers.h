#pragma once

#include <gmock/gmock.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "Process.h"

// Matchers for what the programs write, whose failures show what was expected beside what came:
// a list of lines as a diff, a pattern beside the text, a log line beside the log.
namespace ZrkTest {

// The lines (as Lines() and CupsLines() give them, each with its line feed, or as a list without)
// are exactly these, in order. A failure shows the two lists as a diff: "  " a line in both, "- "
// one expected that did not come, "+ " one that came unexpected; each without its line feed and cut
// to its first 300 bytes, so a "-" and a "+" that read alike differ in what is not shown.
testing::Matcher<const std::vector<std::string>&> LinesAre(std::vector<std::string> expected);

// The whole text matches the regular expression (ECMAScript, as std::regex reads it); a failure
// names the pattern.
testing::Matcher<const std::string&> FullyMatches(const std::string& pattern);
// Some part of the text matches it.
testing::Matcher<const std::string&> ContainsMatch(const std::string& pattern);

// The run's standard error holds a whole log line of the level ("debug" or "error") and the
// program's pid (or the pid given) whose message fully matches the regular expression, as
// HasLogLine() says; a failure names the pattern, and the run's RunTrace shows its lines.
testing::Matcher<const ProcessResult&> WroteLogLine(const std::string& level, const std::string& message);
testing::Matcher<const ProcessResult&> WroteLogLine(const std::string& level, pid_t pid, const std::string& message);

}  // namespace ZrkTest
