#pragma once

#include <string>

#include "check/Finding.h"

// The findings as an administrator and a monitor read them: the summary first, then one line
// per finding, "STATUS NAME: FOUND", and for anything but OK "; REMEDY" after it.
namespace AgentUnix::TextReport {

std::string Line(const Check::Finding& finding);

// The whole report, each line ended by a line feed.
std::string Of(const Check::Findings& findings);

}  // namespace AgentUnix::TextReport
