#include "filter/Path.h"

#include <fmt/format.h>

#include <stdexcept>

#include "filter/FilterConstants.h"

namespace AgentUnix::Path {

std::string GetTempPdfPath(const std::string& jobId) {
  if (jobId.find('/') != std::string::npos) {
    throw std::invalid_argument(fmt::format("the job id {} holds a '/' and cannot name a backup file", jobId));
  }
  return fmt::format("{}/tmp-zrk-job-{}", Constants::cupsTempoFolder, jobId);
}

}  // namespace AgentUnix::Path
