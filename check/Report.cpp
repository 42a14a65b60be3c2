/*
 * Turns findings and figures into the verdict, the exit status and the two printed forms. Both
 * forms take their verdict from Overall and their first line from Summary, so they cannot
 * disagree. Summary groups the findings by status, then adds names one by one while the line has
 * room. Text from findings passes through LineText::Printable before it is printed, and for JSON
 * through JsonQuoted after that.
 */
#include "check/Report.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "posix/Join.h"

#include "check/CheckConstants.h"
#include "check/LineText.h"

namespace AgentUnix::Report {
namespace {

using Check::Status;

// The statuses as the summary names them, the weightiest first.
constexpr Status summaryOrder[] = {Status::Critical, Status::Unknown, Status::Warning, Status::Ok};
// Room kept for the longest word that stands for the names left out: ", and 99999 more".
constexpr std::size_t roomForMore = 18;

struct Group {
  std::size_t count = 0;
  std::vector<std::string> names;
};

// Keeps the findings' order. The names are made printable here, before Summary measures the line,
// because a replaced character can take more bytes than the one it stands for.
Group GroupOf(const Check::Findings& findings, Status status) {
  Group group;
  for (const Check::Finding& finding : findings) {
    if (finding.status != status) continue;
    ++group.count;
    group.names.push_back(LineText::Printable(finding.name));
  }
  return group;
}

// "1 WARNING (queue Office, service)"; for OK the count alone; with so many names at most.
std::string Counted(const Group& group, Status status, std::size_t shown) {
  // shown must not exceed the number of names, or the range below would run past their end. Five
  // warnings with shown 2 give "5 WARNING (a, b, and 3 more)"; with shown 0 the brackets go too.
  std::string counted = std::to_string(group.count) + " " + Check::StatusWord(status);
  if (status == Status::Ok || shown == 0) return counted;
  std::string names = Posix::Joined({group.names.begin(), group.names.begin() + static_cast<long>(shown)}, ", ");
  if (shown < group.names.size()) {
    names += ", and " + std::to_string(group.names.size() - shown) + " more";
  }
  return counted + " (" + names + ")";
}

// groups and shown belong together by index and must be of the same length.
std::string Line(const std::string& start, const std::vector<std::pair<Status, Group>>& groups,
                 const std::vector<std::size_t>& shown) {
  std::vector<std::string> counts;
  for (std::size_t at = 0; at < groups.size(); ++at)
    counts.push_back(Counted(groups[at].second, groups[at].first, shown[at]));
  return start + Posix::Joined(counts, ", ");
}

// The value is put in as it stands, so the caller passes finished JSON: a quoted string, a number,
// null or an object.
std::string Member(const char* name, const std::string& value) { return JsonQuoted(name) + ":" + value; }

std::string CheckObject(const Check::Finding& finding) {
  return "{" + Member("name", JsonQuoted(LineText::Printable(finding.name))) + "," +
         Member("status", JsonQuoted(Check::StatusWord(finding.status))) + "," +
         Member("found", JsonQuoted(LineText::Printable(finding.found))) + "," +
         Member("what_to_do", JsonQuoted(LineText::Printable(finding.remedy))) + "}";
}

// {"checks_ok":7,...,"waiting_jobs":null,...,"time":0.412}: the values in the units of the
// performance data, null for one that could not be told.
std::string FiguresObject(const std::vector<Figures::Figure>& figures) {
  std::vector<std::string> members;
  for (const Figures::Figure& figure : figures) {
    members.push_back(Member(figure.label.c_str(), figure.value ? Figures::ValueText(figure) : "null"));
  }
  return "{" + Posix::Joined(members, ",") + "}";
}

}  // namespace

Status Overall(const Check::Findings& findings) {
  Status overall = Status::Ok;
  for (const Check::Finding& finding : findings) {
    // Needs Status to be declared by rising weight: Ok, Warning, Unknown, Critical. The exit
    // statuses are not in that order (CRITICAL is 2, UNKNOWN 3), so ExitStatus maps them one by
    // one.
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
  // No findings at all also end here, as "all 0 checks OK".
  if (overall == Status::Ok) return start + "all " + std::to_string(findings.size()) + " checks OK";
  std::vector<std::pair<Status, Group>> groups;
  for (const Status status : summaryOrder) {
    Group group = GroupOf(findings, status);
    if (group.count > 0) groups.emplace_back(status, std::move(group));
  }
  // The names, the weightiest first, as many as the line holds.
  std::vector<std::size_t> shown(groups.size(), 0);
  // Each round shows one more name and measures the whole line anew. The first name that does not
  // fit is taken back and ends the search, so no lighter group shows a name after a weightier one
  // was cut. The counts of all groups are in the line from the start and stay, whatever the limit.
  // For OK the rounds change nothing, as Counted leaves its names out.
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

std::string TextLine(const Check::Finding& finding) {
  std::string line = std::string(Check::StatusWord(finding.status)) + " " + finding.name + ": " + finding.found;
  if (!finding.remedy.empty()) line += "; " + finding.remedy;
  return LineText::Printable(line);
}

std::string AsText(const Check::Findings& findings, const std::vector<Figures::Figure>& figures) {
  // Printable must be done before the figures are added: it replaces "|", and would take the one
  // that starts the performance data as well.
  std::string report = LineText::Printable(Summary(findings));
  if (!figures.empty()) report += " | " + Figures::PerformanceData(figures);
  report += "\n";
  for (const Check::Finding& finding : findings) report += TextLine(finding) + "\n";
  return report;
}

std::string JsonQuoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == '|') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string AsJson(const Check::Findings& findings, const std::vector<Figures::Figure>& figures) {
  const Check::Status overall = Overall(findings);
  std::string document = "{" + Member("status", JsonQuoted(Check::StatusWord(overall))) + "," +
                         Member("exit_status", std::to_string(ExitStatus(overall))) + "," +
                         Member("summary", JsonQuoted(LineText::Printable(Summary(findings)))) + ",";
  if (!figures.empty()) document += Member("figures", FiguresObject(figures)) + ",";
  document += Member("checks", "[");
  for (std::size_t at = 0; at < findings.size(); ++at) {
    // The separator goes before each object, so none trails after the last, which JSON forbids.
    // Without findings the list is just "[", a line feed and "]".
    document += (at == 0 ? "\n" : ",\n") + CheckObject(findings[at]);
  }
  return document + "\n]}\n";
}

}  // namespace AgentUnix::Report
