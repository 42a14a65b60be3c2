#pragma once

#include <algorithm>
#include <ctime>
#include <string_view>

#include "common/Constants.h"
#include "common/Text.h"

// How a queue accounts for its jobs, as its PPD says: a queue of the strict accounting model
// carries the line "*zrkAccounting: strict" (filter/ModelPpds.cmake); every other queue is open.
// zrk-filter reads it for the job's queue, zrk-print-agent-check for each queue it shows.
namespace AgentUnix::QueueAccounting {

// "*zrkAccounting: strict", the value perhaps quoted as PPD values may be.
inline bool IsStrictLine(std::string_view line) {
  const std::string_view keyword = Constants::accountingKeyword;
  if (line.substr(0, keyword.size()) != keyword) return false;
  std::string_view value = line.substr(keyword.size());
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value == Constants::strictAccounting;
}

// The same for a whole PPD's text.
inline bool IsStrict(std::string_view ppd) {
  while (!ppd.empty()) {
    const auto end = ppd.find('\n');
    if (IsStrictLine(ppd.substr(0, end))) return true;
    ppd.remove_prefix(end == std::string_view::npos ? ppd.size() : end + 1);
  }
  return false;
}

// The device URI that sends a queue's jobs to the print agent, named after the queue.
inline std::string AgentDeviceUri(std::string_view queue) { return Constants::zrkBackendUrl + Text::UriHost(queue); }

// How long before the scheduler would cancel it (MaxJobTime, limitSeconds) a strict queue's job
// that waits for the service stops: a minute, or a quarter of a short limit, for the scheduler's
// own delay in starting the filter and in looking at the job's time.
inline std::time_t StopMarginSeconds(std::time_t limitSeconds) {
  return std::min<std::time_t>(Constants::jobTimeMarginSeconds, limitSeconds / 4);
}

}  // namespace AgentUnix::QueueAccounting

namespace AgentUnix::Constants {

// Parts of the strict queue's lines that become a job's status, by which zrk-print-agent-check
// tells a job that waits for the service, and one that stopped after waiting, from the others.
// zrk-filter(8) quotes the whole lines, and the tests hold the filter's lines to these.
inline const char* waitsSinceMark = " waits since ";
// The time after it, as strftime writes it and strptime reads it back for the longest wait
// ("... waits since 2026-12-21 15:02:11 +0000 for the print agent service, ...").
inline const char* waitsSinceFormat = "%Y-%m-%d %H:%M:%S %z";
inline const char* waitsForServiceMark = " for the print agent service, asked again every ";
inline const char* stoppedAfterWaitingMark = " stops unprinted after waiting ";
// The lines of a strict queue's job that will never print (its data is no PDF, its queue is not the
// agent's, it cannot be reported): the job is cancelled, and stays stopped where the scheduler does
// not let the filter cancel it.
inline const char* refusedMark = " stops unprinted: its queue accounts strictly";

}  // namespace AgentUnix::Constants
