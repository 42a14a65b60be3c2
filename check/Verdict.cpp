#include "check/Verdict.h"

#include "check/CheckConstants.h"
#include "check/PlainText.h"

namespace AgentUnix::Verdict {
namespace {

using Check::Status;

// The statuses as the summary names them, the weightiest first.
constexpr Status summaryOrder[] = {Status::Critical, Status::Unknown, Status::Warning, Status::Ok};
// Room kept for the longest word that stands for the names left out: ", and 99999 more".
constexpr std::size_t roomForMore = 18;

// A name as the first line may hold it: a monitor takes what follows a "|" as performance data.
std::string InFirstLine(const std::string& name) {
  std::string text;
  for (const char c : PlainText::Of(name)) {
    if (c == '|') {
      text += "\u00A6";
    } else {
      text += c;
    }
  }
  return text;
}

struct Group {
  std::size_t count = 0;
  std::vector<std::string> names;
};

Group GroupOf(const Check::Findings& findings, Status status) {
  Group group;
  for (const Check::Finding& finding : findings) {
    if (finding.status != status) continue;
    ++group.count;
    group.names.push_back(InFirstLine(finding.name));
  }
  return group;
}

// "1 WARNING (queue Office, service)"; for OK the count alone; with so many names at most.
std::string Counted(const Group& group, Status status, std::size_t shown) {
  std::string counted = std::to_string(group.count) + " " + Check::StatusWord(status);
  if (status == Status::Ok || shown == 0) return counted;
  std::string names;
  for (std::size_t at = 0; at < shown; ++at) names += (at == 0 ? "" : ", ") + group.names[at];
  if (shown < group.names.size()) {
    names += ", and " + std::to_string(group.names.size() - shown) + " more";
  }
  return counted + " (" + names + ")";
}

std::string Line(const std::string& start, const std::vector<std::pair<Status, Group>>& groups,
                 const std::vector<std::size_t>& shown) {
  std::string counts;
  for (std::size_t at = 0; at < groups.size(); ++at) {
    counts += (counts.empty() ? "" : ", ") + Counted(groups[at].second, groups[at].first, shown[at]);
  }
  return start + counts;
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
  const std::string start = std::string(Constants::checkProgramName) + " " + Check::StatusWord(overall) + ": ";
  if (overall == Status::Ok) return start + "all " + std::to_string(findings.size()) + " checks OK";
  std::vector<std::pair<Status, Group>> groups;
  for (const Status status : summaryOrder) {
    Group group = GroupOf(findings, status);
    if (group.count > 0) groups.emplace_back(status, std::move(group));
  }
  // The names, the weightiest first, as many as the line holds.
  std::vector<std::size_t> shown(groups.size(), 0);
  for (std::size_t at = 0; at < groups.size(); ++at) {
    const std::size_t names = groups[at].second.names.size();
    while (shown[at] < names) {
      ++shown[at];
      if (Line(start, groups, shown).size() + roomForMore > Constants::summaryLineLimit) {
        --shown[at];
        return Line(start, groups, shown);
      }
    }
  }
  return Line(start, groups, shown);
}

}  // namespace AgentUnix::Verdict
