/*
 * Examines the CUPS folder for temporary files and judges the job backups found there against the
 * scheduler's list of jobs. Run takes the steps in order: stat the folder, list it, ask for the
 * job states, look up ages, hand all of it to ForBackups. A step that fails tells its own finding
 * and ends the run, and what was told before it stands. Before a step that may block, Run says
 * what it waits for. The backups are sorted by job id when listed, and the later code relies on
 * that order.
 */
#include "check/SpoolCheck.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "scheduler-client/SchedulerRequests.h"

#include "check/CheckConstants.h"
#include "check/Figures.h"
#include "check/LineText.h"
#include "check/Remedies.h"
#include "check/SchedulerCheck.h"
#include "common/Constants.h"

namespace AgentUnix::SpoolCheck {
namespace {

using LineText::Quoted;

// Names the one line that stands for the backups beyond Constants::backupLinesShown.
constexpr const char* othersName = "other backups";
// The line for the backups when the scheduler could not be asked about them.
constexpr const char* backupsName = "backups";

// The backups in the folder, by job id; false when the folder cannot be listed. Only the names
// are read here: the ages of those told one by one are looked up later.
bool ListBackups(std::vector<Backup>& backups) {
  // When this fails, errno still holds the cause, which Run puts in its finding.
  DIR* folder = opendir(Constants::cupsTempoFolder);
  if (folder == nullptr) return false;
  while (const dirent* entry = readdir(folder)) {
    // Other temporary files, and the entries "." and "..", give no job id and are passed over.
    if (const std::optional<int> jobId = JobIdOf(entry->d_name)) {
      // The time stays 0 here; Run fills it in for the backups that get a line of their own.
      backups.push_back({*jobId, std::string(Constants::cupsTempoFolder) + "/" + entry->d_name, 0});
    }
  }
  closedir(folder);
  // readdir gives no useful order. Sorted, the lowest job ids get the single lines, and OfOthers
  // can take its range of ids from the two ends.
  std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) { return a.jobId < b.jobId; });
  return true;
}

// Pending, held, processing and stopped jobs do not count as ended: they may still print, so their
// backups are still wanted.
bool HasEnded(ipp_jstate_t state) {
  return state == IPP_JSTATE_COMPLETED || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED;
}

std::string NameOf(const Backup& backup) { return "backup " + backup.path.substr(backup.path.rfind('/') + 1); }

// A backup is in order while its job may still print. One of an ended job, or of a job missing
// from the states, is a warning with the command that removes it.
Check::Finding OfBackup(const Backup& backup, const std::map<int, ipp_jstate_t>& states, std::time_t now) {
  const std::string name = NameOf(backup);
  const std::string job = "job " + std::to_string(backup.jobId);
  const std::string age = ", the backup is " + LineText::Age(now - backup.modified) + " old";
  // The path needs no quoting for the shell as far as the file's name goes: a name that passed
  // JobIdOf is the prefix followed by digits.
  const std::string remove = "remove it, as root: rm " + backup.path;
  const auto state = states.find(backup.jobId);
  if (state == states.end()) return Check::Warning(name, job + " is not known to the scheduler" + age, remove);
  const std::string stateText = job + " is " + ippEnumString("job-state", state->second) + age;
  if (HasEnded(state->second)) return Check::Warning(name, stateText + ", and nothing removes it", remove);
  return Check::Ok(name, stateText);
}

// Zero takes the plural, as in "0 backups"; 1 alone takes the singular.
std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The range must hold at least one backup, sorted by job id, since the text reads its first and
// last element. Of 5 backups with 2 unknown and 1 ended, the line says 2 are still to print, and
// it is a warning because 2 + 1 is not 0.
Check::Finding OfOthers(std::vector<Backup>::const_iterator first, std::vector<Backup>::const_iterator end,
                        const std::map<int, ipp_jstate_t>& states) {
  std::size_t unknown = 0;
  std::size_t ended = 0;
  for (auto backup = first; backup != end; ++backup) {
    const auto state = states.find(backup->jobId);
    if (state == states.end()) {
      ++unknown;
    } else if (HasEnded(state->second)) {
      ++ended;
    }
  }
  const auto count = static_cast<std::size_t>(end - first);
  const std::string found = Counted(count, "more backup", "more backups") + ", of jobs " +
                            std::to_string(first->jobId) + " to " + std::to_string((end - 1)->jobId) + ": " +
                            std::to_string(unknown) + " of jobs the scheduler does not know, " + std::to_string(ended) +
                            " of ended jobs, " + std::to_string(count - unknown - ended) + " of jobs still to print";
  if (unknown + ended == 0) return Check::Ok(othersName, found);
  return Check::Warning(othersName, found,
                        std::string("remove, as root, each of ") + Constants::cupsTempoFolder + "/" +
                            Constants::backupFilePrefix +
                            "ID whose job has ended or is not known (lpstat -W all -o lists the jobs)");
}

// In a folder with the sticky bit, a file can be renamed or removed by its owner, the folder's
// owner or root, not by whoever may write to the folder. So mode 1770 gives no flaw, 0770 gives
// one, and 0755 gives none because neither group nor others may write.
std::string FolderFlaws(const struct stat& status) {
  const bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (!othersWrite || (status.st_mode & S_ISVTX) != 0) return "";
  return ", without the sticky bit, so others than the filter may replace a backup before the service reads it";
}

// The number of backups is told whether or not the folder has a flaw; it does not change the
// status of this finding.
void OfFolder(const struct stat& status, const std::string& seen, std::size_t backups, Check::Progress& progress) {
  const std::string holds =
      ", and holds " + (backups == 0 ? std::string("no backup") : Counted(backups, "backup", "backups"));
  const std::string flaws = FolderFlaws(status);
  if (flaws.empty()) {
    progress.Found(Check::Ok(folderName, seen + holds));
    return;
  }
  const std::string folder = Constants::cupsTempoFolder;
  progress.Found(Check::Warning(
      folderName, seen + flaws + holds,
      "give it the owner and mode CUPS gives it, as root: chown root:lp " + folder + " && chmod 1770 " + folder));
}

}  // namespace

std::optional<int> JobIdOf(const std::string& name) {
  const std::string prefix = Constants::backupFilePrefix;
  // A name that is the bare prefix is turned away here, so the conversion below has at least one
  // digit to read.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string digits = name.substr(prefix.size());
  // Ten digits are enough for INT_MAX, 2147483647, and cannot overflow the conversion, which would
  // throw on a much longer number. A ten-digit id that is still too large, such as 2147483648, is
  // caught by the comparison after it.
  if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long long id = std::stoull(digits);
  if (id > static_cast<unsigned long long>(INT_MAX)) return std::nullopt;
  return static_cast<int>(id);
}

// Works on its arguments alone, without disk or scheduler. The backups must be sorted, and the
// first Constants::backupLinesShown of them must have their times filled in.
Check::Findings ForBackups(const std::vector<Backup>& backups, const std::map<int, ipp_jstate_t>& states,
                           std::time_t now) {
  Check::Findings findings;
  const std::size_t shown = std::min(backups.size(), Constants::backupLinesShown);
  for (std::size_t at = 0; at < shown; ++at) findings.push_back(OfBackup(backups[at], states, now));
  // With no more backups than lines, this is skipped, so OfOthers is not given an empty range.
  if (shown < backups.size())
    findings.push_back(OfOthers(backups.begin() + static_cast<long>(shown), backups.end(), states));
  return findings;
}

void Run(const Connect& connect, Check::Progress& progress) {
  const std::string folder = Constants::cupsTempoFolder;
  progress.Waiting(folderName, folder + " to be examined");
  struct stat status = {};
  // The error is kept at once, because later calls may overwrite errno.
  const int failure = stat(folder.c_str(), &status) == 0 ? 0 : errno;
  // Without access nothing is learned about the folder, so the finding is Unknown and no number of
  // backups is measured.
  if (failure == EACCES) {
    progress.Found(Check::Unknown(folderName, folder + " cannot be examined: " + std::strerror(failure),
                                  Remedies::RunAsRoot("it and the backups in it")));
    return;
  }
  if (failure != 0 || !S_ISDIR(status.st_mode)) {
    const std::string cause = failure == ENOENT ? "is missing"
                              : failure != 0    ? std::string("cannot be examined: ") + std::strerror(failure)
                                                : "is no folder";
    // Any other error leaves the number unknown, so no figure is given for it.
    if (failure == ENOENT || failure == 0) progress.Measured(Figures::backups, 0);  // no folder holds none
    progress.Found(Check::Warning(folderName, folder + " " + cause + ", so the filter cannot keep a backup of a job",
                                  "restart CUPS, which makes it, as root: systemctl restart cups"));
    return;
  }
  const std::string seen = folder + " belongs to " + Quoted(LineText::UserName(status.st_uid)) + ":" +
                           Quoted(LineText::GroupName(status.st_gid)) + ", mode " + LineText::ModeText(status.st_mode);
  std::vector<Backup> backups;
  progress.Waiting(folderName, folder + " to be listed");
  if (!ListBackups(backups)) {
    progress.Found(Check::Unknown(folderName, seen + ", and cannot be listed: " + std::strerror(errno),
                                  Remedies::RunAsRoot("the backups in it")));
    return;
  }
  // Measured before the scheduler is asked, so the figure is there even when the scheduler then
  // fails to answer.
  progress.Measured(Figures::backups, static_cast<long>(backups.size()));
  OfFolder(status, seen, backups.size(), progress);
  if (backups.empty()) return;
  // An empty function means the scheduler did not answer earlier; an empty connection, further
  // down, means it takes none now. The two get different findings.
  if (!connect) {
    progress.Found(SchedulerCheck::WithoutScheduler(backupsName));
    return;
  }
  progress.Waiting(backupsName, "a connection to the scheduler");
  const LibCups::Connection connection = connect();
  if (!connection) {
    progress.Found(SchedulerCheck::Unreachable(backupsName));
    return;
  }
  progress.Waiting(backupsName, "the scheduler to answer the request to list its jobs");
  std::map<int, ipp_jstate_t> states;
  try {
    // One request fetches the states of all jobs, however many backups there are.
    states = SchedulerRequests::AllJobStates(connection.get());
  } catch (const SchedulerRequests::RequestFailed& refused) {
    // A refusal by the scheduler may be a matter of rights, so root is advised; when no answer
    // came, that would not help.
    progress.Found(Check::Unknown(backupsName, SchedulerCheck::Told(refused),
                                  refused.Answered() ? Remedies::RunAsRoot("the jobs") : Remedies::Unanswered()));
    return;
  }
  const std::size_t shown = std::min(backups.size(), Constants::backupLinesShown);
  // Ages are looked up for the backups told one by one, as the summary line shows none. lstat
  // takes the time of the entry itself, also where it is a symbolic link.
  for (std::size_t at = 0; at < shown; ++at) {
    struct stat file = {};
    if (lstat(backups[at].path.c_str(), &file) == 0) backups[at].modified = file.st_mtime;
  }
  for (Check::Finding& finding : ForBackups(backups, states, std::time(nullptr))) progress.Found(std::move(finding));
}

}  // namespace AgentUnix::SpoolCheck
