/*
 * Builds the plain text report, passing the summary and each finding's line through PlainText::Of
 * before the line feed that ends it is added, so the report's own line ends stay outside that
 * conversion.
 */
#include "check/TextReport.h"

#include "check/PlainText.h"
#include "check/Verdict.h"

namespace AgentUnix::TextReport {

std::string Line(const Check::Finding& finding) {
  std::string line = std::string(Check::StatusWord(finding.status)) + " " + finding.name + ": " + finding.found;
  if (!finding.remedy.empty()) line += "; " + finding.remedy;
  return PlainText::Of(line);
}

std::string Of(const Check::Findings& findings) {
  std::string report = PlainText::Of(Verdict::Summary(findings)) + "\n";
  for (const Check::Finding& finding : findings) report += Line(finding) + "\n";
  return report;
}

}  // namespace AgentUnix::TextReport
