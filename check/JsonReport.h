#pragma once

#include <string>

#include "check/Finding.h"

// The findings as one JSON document for machines, the same as the text report tells:
//   {"status":"WARNING","exit_status":1,"summary":"...","checks":[
//     {"name":"queue Office","status":"WARNING","found":"...","what_to_do":"..."}, ...]}
// with "what_to_do" empty for OK. Each check on a line of its own; the document ends with a line
// feed.
namespace AgentUnix::JsonReport {

// The text as a JSON string, quotes included.
std::string Quoted(const std::string& text);

std::string Of(const Check::Findings& findings);

}  // namespace AgentUnix::JsonReport
