#include "filter/QueuePolicy.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "filter/FilterConstants.h"

namespace AgentUnix {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// "*zrkAccounting: strict", the value perhaps quoted as PPD values may be.
bool NamesStrictAccounting(std::string_view line) {
  const std::string_view keyword = Constants::accountingKeyword;
  if (line.substr(0, keyword.size()) != keyword) return false;
  std::string_view value = Trimmed(line.substr(keyword.size()));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value == Constants::strictAccounting;
}

QueuePolicy UnreadablePpd(const std::string& ppdPath) {
  return {true, "the PPD of its queue, " + ppdPath + ", cannot be read: " + std::strerror(errno)};
}

}  // namespace

QueuePolicy QueuePolicy::FromPpd(const std::optional<std::string>& ppdPath) {
  if (!ppdPath || ppdPath->empty()) return {};
  std::ifstream ppd(*ppdPath);
  if (!ppd.is_open()) return UnreadablePpd(*ppdPath);
  for (std::string line; std::getline(ppd, line);) {
    if (NamesStrictAccounting(line)) return {true, {}};
  }
  if (ppd.bad()) return UnreadablePpd(*ppdPath);
  return {};
}

}  // namespace AgentUnix
