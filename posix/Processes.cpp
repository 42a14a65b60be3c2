#include "posix/Processes.h"

#include <dirent.h>

#include "posix/PosixConstants.h"

namespace AgentUnix::Posix {

std::vector<std::string> ProcessIds() {
  std::vector<std::string> pids;
  DIR* entries = opendir(Constants::procFolder);
  if (entries == nullptr) return pids;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    pids.push_back(name);
  }
  closedir(entries);
  return pids;
}

std::string ProcessFolder(const std::string& pid) { return std::string(Constants::procFolder) + "/" + pid; }

}  // namespace AgentUnix::Posix
