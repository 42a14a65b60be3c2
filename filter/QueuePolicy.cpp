/*
 * Settles a queue's policy by scanning its PPD, stopping at the first strict line.
 */
#include "filter/QueuePolicy.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/QueueAccounting.h"

namespace AgentUnix {
namespace {

QueuePolicy UnreadablePpd(const std::string& ppdPath) {
  return {true, "the PPD of its queue, " + ppdPath + ", cannot be read: " + std::strerror(errno)};
}

}  // namespace

QueuePolicy QueuePolicy::FromPpd(const std::optional<std::string>& ppdPath) {
  if (!ppdPath || ppdPath->empty()) return {};
  std::ifstream ppd(*ppdPath);
  if (!ppd.is_open()) return UnreadablePpd(*ppdPath);
  for (std::string line; std::getline(ppd, line);) {
    if (QueueAccounting::IsStrictLine(line)) return {true, {}};
  }
  // A read error ends the loop just as the end of the file does; bad() tells them apart, lest a
  // half-read PPD pass as open.
  if (ppd.bad()) return UnreadablePpd(*ppdPath);
  return {};
}

}  // namespace AgentUnix
