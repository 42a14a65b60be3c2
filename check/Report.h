#pragma once

#include <string>
#include <vector>

#include "check/Figures.h"
#include "check/Finding.h"

// The check's report from its findings and figures: the verdict, by the monitoring plugins'
// rule (any CRITICAL makes it CRITICAL; else any UNKNOWN, UNKNOWN; else any WARNING, WARNING),
// and the two forms it is printed in. As text, for an administrator and a monitor: the summary
// first, with the figures after a "|" (the only one of the report), then one line per finding,
// "STATUS NAME: FOUND", and for anything but OK "; REMEDY" after it. As one JSON document for
// machines, telling the same:
//   {"status":"WARNING","exit_status":1,"summary":"...","figures":{"checks_ok":7,...},"checks":[
//     {"name":"queue Office","status":"WARNING","found":"...","what_to_do":"..."}, ...]}
// with "what_to_do" empty for OK, each check on a line of its own, the document ended by a line
// feed. Without figures, the first line and the document have none.
namespace AgentUnix::Report {

Check::Status Overall(const Check::Findings& findings);

// 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
int ExitStatus(Check::Status overall);

// The first line, which a monitor shows: "zrk-print-agent-check WARNING: 1 WARNING (queue Office), 7 OK".
// It names the checks that are not OK, the weightiest first, as many as Constants::summaryLineLimit
// bytes hold ("..., and 3 more"), and holds no "|", where a monitor's performance data begins:
// one in a name becomes U+00A6 (LineText::Printable).
std::string Summary(const Check::Findings& findings);

// One finding's line of the text report.
std::string TextLine(const Check::Finding& finding);

// The whole text report, each line ended by a line feed.
std::string AsText(const Check::Findings& findings, const std::vector<Figures::Figure>& figures = {});

// The text as a JSON string, quotes included; a "|" is written \u007c, so that the document
// holds none either, whatever a monitor makes of it.
std::string JsonQuoted(const std::string& text);

std::string AsJson(const Check::Findings& findings, const std::vector<Figures::Figure>& figures = {});

}  // namespace AgentUnix::Report
