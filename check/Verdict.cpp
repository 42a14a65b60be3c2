#include "check/Verdict.h"

#include "check/CheckConstants.h"

namespace AgentUnix::Verdict {
namespace {

using Check::Status;

// The statuses as the summary names them, the weightiest first.
constexpr Status summaryOrder[] = {Status::Critical, Status::Unknown, Status::Warning, Status::Ok};

// "1 WARNING (queue Office, service)"; for OK the count alone.
std::string Counted(const Check::Findings& findings, Status status) {
  std::size_t count = 0;
  std::string names;
  for (const Check::Finding& finding : findings) {
    if (finding.status != status) continue;
    ++count;
    names += (names.empty() ? "" : ", ") + finding.name;
  }
  if (count == 0) return "";
  const std::string counted = std::to_string(count) + " " + Check::StatusWord(status);
  return status == Status::Ok ? counted : counted + " (" + names + ")";
}

}  // namespace

Status Overall(const Check::Findings& findings) {
  Status overall = Status::Ok;
  for (const Check::Finding& finding : findings) {
    if (finding.status > overall) overall = finding.status;
  }
  return overall;
}

int ExitStatus(Status overall) {
  switch (overall) {
    case Status::Ok:
      return Constants::checkOkStatus;
    case Status::Warning:
      return Constants::checkWarningStatus;
    case Status::Critical:
      return Constants::checkCriticalStatus;
    case Status::Unknown:
      break;
  }
  return Constants::checkUnknownStatus;
}

std::string Summary(const Check::Findings& findings) {
  const Status overall = Overall(findings);
  std::string summary = std::string(Constants::checkProgramName) + " " + Check::StatusWord(overall) + ": ";
  if (overall == Status::Ok) return summary + "all " + std::to_string(findings.size()) + " checks OK";
  std::string counts;
  for (const Status status : summaryOrder) {
    const std::string counted = Counted(findings, status);
    if (!counted.empty()) counts += (counts.empty() ? "" : ", ") + counted;
  }
  return summary + counts;
}

}  // namespace AgentUnix::Verdict
