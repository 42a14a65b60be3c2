#pragma once

#include <string>
#include <utility>

namespace AgentUnix {

// The job's backup in the spool folder while the job is reported. It goes with this object,
// unless the job is held back and the backup kept for the service. A backup that cannot be
// removed is told, since it keeps a user's document in the spool folder.
class BackupFile {
 public:
  BackupFile() = default;
  // path: the backup as PdfParser::MakeBackup made it, empty when there is none; jobName names
  // the job in the line that tells a failed removal.
  BackupFile(std::string path, std::string jobName) : path_(std::move(path)), jobName_(std::move(jobName)) {}
  ~BackupFile() { Remove(); }
  BackupFile(BackupFile&& other) noexcept;
  BackupFile& operator=(BackupFile&& other) noexcept;
  BackupFile(const BackupFile&) = delete;
  BackupFile& operator=(const BackupFile&) = delete;

  const std::string& Path() const noexcept { return path_; }

  // The backup stays where it is for the service, which was given its path: nothing removes it
  // any more. Returns that path, empty when there is no backup.
  std::string KeepForService() noexcept;

 private:
  void Remove() noexcept;

  std::string path_;
  std::string jobName_;
};

}  // namespace AgentUnix
