#pragma once

#include <string>
#include <vector>

#include "check/Finding.h"

// The whole check's status and exit status, from its findings, by the monitoring plugins'
// rule: any CRITICAL makes it CRITICAL; else any UNKNOWN, UNKNOWN; else any WARNING, WARNING.
namespace AgentUnix::Verdict {

Check::Status Overall(const Check::Findings& findings);

// 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
int ExitStatus(Check::Status overall);

// The first line, which a monitor shows: "zrk-print-agent-check WARNING: 1 WARNING (queue Office), 7 OK".
// It names the checks that are not OK, the weightiest first, as many as Constants::summaryLineLimit
// bytes hold ("..., and 3 more"), and holds no "|", where a monitor's performance data begins:
// one in a name becomes U+00A6.
std::string Summary(const Check::Findings& findings);

}  // namespace AgentUnix::Verdict
