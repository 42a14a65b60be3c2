#pragma once

#include <string>

namespace AgentUnix::Path {

// The backup file of a job: "tmp-zrk-job-" and the job id, in the spool temporary folder.
// Throws std::invalid_argument for a job id holding '/', which would name another folder.
std::string GetTempPdfPath(const std::string& jobId);

}  // namespace AgentUnix::Path
