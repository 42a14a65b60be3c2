#include "posix/ProcessPlace.h"

#include <sys/stat.h>

#include <optional>
#include <sstream>

#include "posix/LinkTarget.h"
#include "posix/Processes.h"
#include "posix/ReadFile.h"

namespace AgentUnix::Posix {
namespace {

constexpr const char* ownFolder = "self";

// Whether the two processes are in the same pid namespace: the links of /proc/PID/ns/pid name
// it ("pid:[4026531836]"); nothing when this one's cannot be read.
std::optional<bool> SamePidNamespace(const std::string& pid) {
  const std::string theirs = LinkTarget(ProcessFolder(pid) + "/ns/pid");
  const std::string ours = LinkTarget(ProcessFolder(ownFolder) + "/ns/pid");
  if (theirs.empty() || ours.empty()) return std::nullopt;
  return theirs == ours;
}

// Whether the two have the same root folder: the same file system and inode through
// /proc/PID/root; nothing when it cannot be examined.
std::optional<bool> SameRoot(const std::string& pid) {
  struct stat theirs = {};
  struct stat ours = {};
  if (stat((ProcessFolder(pid) + "/root/").c_str(), &theirs) != 0 ||
      stat((ProcessFolder(ownFolder) + "/root/").c_str(), &ours) != 0) {
    return std::nullopt;
  }
  return theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino;
}

}  // namespace

bool InNestedPidNamespace(const std::string& statusText) {
  const std::optional<std::string> ids = StatusValue(statusText, "NSpid");
  if (!ids) return false;  // a kernel before 4.1 tells none
  std::istringstream words(*ids);
  std::size_t count = 0;
  for (std::string id; words >> id;) ++count;
  return count > 1;
}

bool SharesCallersPlace(const std::string& pid) {
  const std::optional<bool> samePidNamespace = SamePidNamespace(pid);
  const bool pidNamespace =
      samePidNamespace ? *samePidNamespace : !InNestedPidNamespace(ReadFile(ProcessFolder(pid) + "/status").text);
  return pidNamespace && SameRoot(pid).value_or(true);
}

}  // namespace AgentUnix::Posix
