#include "scheduler-client/ConfigLines.h"

#include "scheduler-client/Directives.h"
#include "scheduler-client/SchedulerConstants.h"

namespace AgentUnix::ConfigLines {
namespace {

// The scheduler's blanks (libcups's _cups_isspace), in any locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The physical lines as libcups's cupsFileGets reads them: up to a line end, which it takes
// away, or up to the size of its buffer, after which the next line begins with what follows.
std::vector<std::string_view> PhysicalLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin = at;
    while (at < text.size() && at - begin < Constants::cupsConfigLineBytes && !IsLineEnd(text[at])) ++at;
    lines.emplace_back(text.substr(begin, at - begin));
    if (at - begin < Constants::cupsConfigLineBytes && at < text.size()) {
      at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }
  }
  return lines;
}

// The line without its comment, as cupsFileGetConf takes it away (only the first # counts).
std::string WithoutComment(std::string line) {
  const auto hash = line.find('#');
  if (hash == std::string::npos) return line;
  if (hash > 0 && line[hash - 1] == '\\') {
    line.erase(hash - 1, 1);
    return line;
  }
  auto end = hash;
  while (end > 0 && IsBlank(line[end - 1])) --end;
  line.resize(end);
  return line;
}

std::size_t FirstBlank(const std::string& text, std::size_t from) {
  while (from < text.size() && !IsBlank(text[from])) ++from;
  return from;
}

std::size_t FirstNonBlank(const std::string& text, std::size_t from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  return from;
}

// The value after the directive of a line that begins with <: it must end with >, which goes.
std::optional<std::string> BracketValue(std::string value) {
  if (value.back() != '>') return std::nullopt;
  value.pop_back();
  return value;
}

std::string WithoutTrailingBlanks(std::string value) {
  while (value.size() > 1 && IsBlank(value.back())) value.pop_back();
  return value;
}

// The directive and value of what cupsFileGets read, or nothing when no directive is left.
std::optional<Line> DirectiveLine(std::string_view physical) {
  // cupsFileGetConf goes on with a C string: a NUL byte ends it.
  const std::string read(physical.substr(0, physical.find('\0')));
  const std::string text = WithoutComment(read);
  const auto begin = FirstNonBlank(text, 0);
  if (begin == text.size()) return std::nullopt;
  const auto directiveEnd = FirstBlank(text, begin);
  Line line{text.substr(begin, directiveEnd - begin), std::nullopt};
  const auto valueBegin = FirstNonBlank(text, directiveEnd);
  if (valueBegin == text.size()) return line;
  std::optional<std::string> value = text.substr(valueBegin);
  if (line.directive[0] == '<') value = BracketValue(*value);
  if (value) line.value = WithoutTrailingBlanks(*value);
  return line;
}

bool Is(const Line& line, std::string_view directive) {
  return Directives::EqualIgnoringCase(line.directive, directive);
}

}  // namespace

std::vector<Line> Read(std::string_view text) {
  std::vector<Line> lines;
  for (const std::string_view physical : PhysicalLines(text)) {
    if (std::optional<Line> line = DirectiveLine(physical)) lines.push_back(std::move(*line));
  }
  return lines;
}

std::vector<Line> CupsdSettings(std::string_view cupsdConf) {
  std::vector<Line> settings;
  std::string_view blockEnd;  // empty outside a block
  for (Line& line : Read(cupsdConf)) {
    if (!blockEnd.empty()) {
      if (Is(line, blockEnd)) blockEnd = {};
    } else if (line.value && Is(line, "<Location")) {
      blockEnd = "</Location>";
    } else if (line.value && Is(line, "<Policy")) {
      blockEnd = "</Policy>";
    } else {
      settings.push_back(std::move(line));
    }
  }
  return settings;
}

}  // namespace AgentUnix::ConfigLines
