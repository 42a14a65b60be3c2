#include "posix/Processes.h"

#include <dirent.h>

#include <sstream>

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

std::optional<ProcessUsers> UsersInStatus(const std::string& statusText) {
  std::istringstream lines(statusText);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream ids(line.substr(4));
    unsigned long real = 0;
    unsigned long effective = 0;
    if (!(ids >> real >> effective)) return std::nullopt;
    return ProcessUsers{static_cast<uid_t>(real), static_cast<uid_t>(effective)};
  }
  return std::nullopt;
}

}  // namespace AgentUnix::Posix
