#pragma once

#include <string>

namespace AgentUnix {

// How the administrator's lines name the job: "Job 42 on Office", from the job id (filter
// argument 1) and the queue (the PRINTER variable), or "Job 42" when no queue is named.
std::string JobName(char** argv);

}  // namespace AgentUnix
