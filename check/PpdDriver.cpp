#include "check/PpdDriver.h"

#include <sstream>
#include <vector>

#include "check/CheckConstants.h"

namespace AgentUnix::PpdDriver {
namespace {

constexpr std::string_view filter2Keyword = "*cupsFilter2:";
constexpr std::string_view filterKeyword = "*cupsFilter:";
constexpr const char* rawType = "application/vnd.cups-raw";

// The words between the value's quotes: "SOURCE DESTINATION COST PROGRAM" for *cupsFilter2,
// "SOURCE COST PROGRAM" for *cupsFilter.
std::vector<std::string> QuotedWords(const std::string& line) {
  const auto open = line.find('"');
  const auto close = line.rfind('"');
  std::vector<std::string> words;
  if (open == std::string::npos || close <= open) return words;
  std::istringstream value(line.substr(open + 1, close - open - 1));
  for (std::string word; value >> word;) words.push_back(word);
  return words;
}

// The program a filter line names may be a path; CUPS takes a bare name from its ServerBin.
bool NamesFilter(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  const std::string& program = words.back();
  const std::string name = Constants::filterName;
  return program == name || (program.size() > name.size() &&
                             program.compare(program.size() - name.size() - 1, std::string::npos, "/" + name) == 0);
}

bool StartsWith(const std::string& line, std::string_view keyword) {
  return line.compare(0, keyword.size(), keyword) == 0;
}

}  // namespace

Driver FromPpd(const std::string& ppd) {
  bool current = false;
  bool older = false;
  std::string rawLine;
  Driver driver;
  std::istringstream lines(ppd);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!StartsWith(line, filter2Keyword) && !StartsWith(line, filterKeyword)) continue;
    const std::vector<std::string> words = QuotedWords(line);
    if (!NamesFilter(words)) continue;
    const bool filter2 = StartsWith(line, filter2Keyword) && words.size() == 4;
    if (filter2 && words[0] == Constants::preparedPdfType) {
      current = true;
    } else if (filter2 && words[0] == Constants::sentPdfType) {
      older = true;
    } else if (filter2 && words[0] == rawType) {
      rawLine = line;
    } else if (driver.otherLine.empty()) {
      driver.otherLine = line;
    }
  }
  // Raw jobs alone through the filter leave the queue's PDF unreported.
  if (driver.otherLine.empty() && !current && !older) driver.otherLine = rawLine;
  driver.rawJobsToo = !rawLine.empty();
  if (current) {
    driver.kind = Kind::Current;
  } else if (older) {
    driver.kind = Kind::Older;
  } else if (!driver.otherLine.empty()) {
    driver.kind = Kind::OtherLine;
  }
  return driver;
}

}  // namespace AgentUnix::PpdDriver
