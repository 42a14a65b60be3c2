/*
 * Lists process ids from /proc and picks values out of the text of a status file. The functions
 * share no state: the caller reads the status text itself and passes it in, and UsersInStatus
 * finds its line through StatusValue.
 */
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
    // Only names made wholly of digits are processes: "812" stays, "self" is skipped.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    pids.push_back(name);
  }
  closedir(entries);
  return pids;
}

std::string ProcessFolder(const std::string& pid) { return std::string(Constants::procFolder) + "/" + pid; }

std::optional<std::string> StatusValue(const std::string& statusText, const std::string& key) {
  const std::string start = key + ":";
  std::istringstream lines(statusText);
  for (std::string line; std::getline(lines, line);) {
    // The colon is part of the match, so a longer key that begins with this one does not match.
    if (line.rfind(start, 0) == 0) return line.substr(start.size());
  }
  return std::nullopt;
}

std::optional<ProcessUsers> UsersInStatus(const std::string& statusText) {
  const std::optional<std::string> value = StatusValue(statusText, "Uid");
  if (!value) return std::nullopt;
  std::istringstream ids(*value);
  unsigned long real = 0;
  unsigned long effective = 0;
  // Extraction skips the tab that StatusValue leaves in front of the first number.
  if (!(ids >> real >> effective)) return std::nullopt;
  return ProcessUsers{static_cast<uid_t>(real), static_cast<uid_t>(effective)};
}

}  // namespace AgentUnix::Posix
