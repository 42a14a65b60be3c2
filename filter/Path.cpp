/*
 * Builds a job's backup path from folder, prefix and id, without touching the disk.
 */
#include "filter/Path.h"

#include <fmt/format.h>

#include <stdexcept>

#include "common/Constants.h"

namespace AgentUnix::Path {

std::string GetTempPdfPath(const std::string& jobId) {
  // Checked before formatting, so no path is ever built from such an id.
  if (jobId.find('/') != std::string::npos) {
    throw std::invalid_argument(fmt::format("the job id {} holds a slash and cannot name a backup file", jobId));
  }
  return fmt::format("{}/{}{}", Constants::cupsTempoFolder, Constants::backupFilePrefix, jobId);
}

}  // namespace AgentUnix::Path
