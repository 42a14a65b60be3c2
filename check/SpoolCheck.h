#pragma once

#include <cups/ipp.h>

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scheduler-client/LibCups.h"

#include "check/Finding.h"
#include "check/Progress.h"

// The scheduler's spool folder for temporary files, where the filter keeps each
// reported job's backup: its owner and mode, and the backups in it with their age and their
// job's state. A backup outlives its job only when something went wrong (a held job whose filter
// was killed, a scheduler stopped hard), and then stays until someone removes it. Anyone of group
// lp may put files of a backup's name there: the scheduler is asked once for all its jobs, the
// first backups get a line each and the others one line together.
namespace AgentUnix::SpoolCheck {

inline constexpr const char* folderName = "spool";

// How to reach the scheduler, once there are backups to ask it about; none when it does not
// answer.
using Connect = std::function<LibCups::Connection()>;

void Run(const Connect& connect, Check::Progress& progress);

// The job id of a backup's name, "tmp-zrk-job-7"; nothing for any other name: the filter names a
// backup by the job id CUPS gives, a number from 1 to 2147483647.
std::optional<int> JobIdOf(const std::string& name);

struct Backup {
  int jobId = 0;
  std::string path;
  std::time_t modified = 0;
};

// The findings for the backups (by job id) and the states of the scheduler's jobs: one line each
// for the first ones, then one for the rest.
Check::Findings ForBackups(const std::vector<Backup>& backups, const std::map<int, ipp_jstate_t>& states,
                           std::time_t now);

}  // namespace AgentUnix::SpoolCheck
