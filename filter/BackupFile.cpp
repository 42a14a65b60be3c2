#include "filter/BackupFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/Log.h"

namespace AgentUnix {

BackupFile::BackupFile(BackupFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), jobName_(std::move(other.jobName_)) {}

BackupFile& BackupFile::operator=(BackupFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::exchange(other.path_, {});
    jobName_ = std::move(other.jobName_);
  }
  return *this;
}

std::string BackupFile::KeepForService() noexcept { return std::exchange(path_, {}); }

// One that is gone already (the service took it) is what the removal was for.
void BackupFile::Remove() noexcept {
  if (path_.empty() || std::remove(path_.c_str()) == 0 || errno == ENOENT) {
    return;
  }
  const int error = errno;
  try {
    Log::Error(" Failed to remove file {0}: {1}", path_, std::strerror(error));
    Log::CupsWarning("{} leaves its backup behind: {} cannot be removed: {}", jobName_, path_, std::strerror(error));
  } catch (const std::exception&) {
    // No memory left for the line: the removal's failure cannot be told.
  }
}

}  // namespace AgentUnix
