#include "check/SpoolCheck.h"

#include <cups/ipp.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "check/Age.h"
#include "check/Names.h"
#include "check/Remedies.h"
#include "check/SchedulerCheck.h"
#include "common/Constants.h"
#include "scheduler/SchedulerRequests.h"

namespace AgentUnix::SpoolCheck {
namespace {

constexpr const char* folderName = "spool";

struct Backup {
  int jobId = 0;
  std::string path;
  std::time_t modified = 0;
};

// The job id of a backup's name, "tmp-zrk-job-7"; nothing for any other name.
std::optional<int> JobIdOf(const std::string& name) {
  const std::string prefix = Constants::backupFilePrefix;
  const std::string digits = name.substr(std::min(prefix.size(), name.size()));
  if (name.rfind(prefix, 0) != 0 || digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(digits);
}

// The backups in the folder, by job id; false when the folder cannot be listed.
bool ListBackups(std::vector<Backup>& backups) {
  DIR* folder = opendir(Constants::cupsTempoFolder);
  if (folder == nullptr) return false;
  while (const dirent* entry = readdir(folder)) {
    const std::optional<int> jobId = JobIdOf(entry->d_name);
    if (!jobId) continue;
    Backup backup{*jobId, std::string(Constants::cupsTempoFolder) + "/" + entry->d_name, 0};
    struct stat status = {};
    if (lstat(backup.path.c_str(), &status) == 0) backup.modified = status.st_mtime;
    backups.push_back(backup);
  }
  closedir(folder);
  std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) { return a.jobId < b.jobId; });
  return true;
}

bool HasEnded(ipp_jstate_t state) {
  return state == IPP_JSTATE_COMPLETED || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED;
}

Check::Finding OfBackup(http_t* connection, const Backup& backup) {
  const std::string name = "backup " + backup.path.substr(backup.path.rfind('/') + 1);
  if (connection == nullptr) return SchedulerCheck::WithoutScheduler(name.c_str());
  const std::string job = "job " + std::to_string(backup.jobId);
  const std::string age = ", the backup is " + Age::Text(std::time(nullptr) - backup.modified) + " old";
  const std::string remove = "remove it: rm " + backup.path;
  std::optional<ipp_jstate_t> state;
  try {
    state = SchedulerRequests::JobState(connection, backup.jobId);
  } catch (const SchedulerRequests::RequestFailed& failure) {
    return Check::Unknown(name, failure.what(), "restart CUPS and check again");
  }
  if (!state) return Check::Warning(name, job + " is not known to the scheduler" + age, remove);
  const std::string stateText = job + " is " + ippEnumString("job-state", *state) + age;
  if (HasEnded(*state)) return Check::Warning(name, stateText + ", and nothing removes it", remove);
  return Check::Ok(name, stateText);
}

std::string Counted(std::size_t backups) {
  if (backups == 0) return "no backup";
  return std::to_string(backups) + (backups == 1 ? " backup" : " backups");
}

}  // namespace

Check::Findings Of(http_t* connection) {
  const std::string folder = Constants::cupsTempoFolder;
  struct stat status = {};
  const int failure = stat(folder.c_str(), &status) == 0 ? 0 : errno;
  if (failure == EACCES) {
    return {Check::Unknown(folderName, folder + " cannot be examined: " + std::strerror(failure),
                           Remedies::RunAsRoot("it and the backups in it"))};
  }
  if (failure != 0 || !S_ISDIR(status.st_mode)) {
    const std::string cause = failure == ENOENT ? "is missing"
                              : failure != 0    ? std::string("cannot be examined: ") + std::strerror(failure)
                                                : "is no folder";
    return {Check::Warning(folderName, folder + " " + cause + ", so the filter cannot keep a backup of a job",
                           "restart CUPS, which makes it: systemctl restart cups")};
  }
  const std::string seen = folder + " belongs to " + Names::OfUser(status.st_uid) + ":" +
                           Names::OfGroup(status.st_gid) + ", mode " + Names::OfMode(status.st_mode);
  std::vector<Backup> backups;
  if (!ListBackups(backups)) {
    return {Check::Unknown(folderName, seen + ", and cannot be listed: " + std::strerror(errno),
                           Remedies::RunAsRoot("the backups in it"))};
  }
  Check::Findings findings{Check::Ok(folderName, seen + ", and holds " + Counted(backups.size()))};
  for (const Backup& backup : backups) findings.push_back(OfBackup(connection, backup));
  return findings;
}

}  // namespace AgentUnix::SpoolCheck
