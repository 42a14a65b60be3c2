/*
 * Finds processes by the numeric names in /proc and reads facts about them from their status text,
 * links and root folder. Nothing is kept between calls, so a process listed a moment ago may be
 * gone when its folder is read. The status parsers take text rather than an id, so one read can
 * serve several of them. The test for a shared place compares links first and falls back on that
 * text.
 */
#include "posix/Processes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <sstream>

#include "posix/LinkTarget.h"
#include "posix/PosixConstants.h"
#include "posix/ReadFile.h"

namespace AgentUnix::Posix {

std::vector<std::string> ProcessIds() {
  std::vector<std::string> pids;
  DIR* entries = opendir(Constants::procFolder);
  if (entries == nullptr) return pids;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    // An empty name needs its own test, since the search finds no wrong character in it either;
    // "812" passes, "self" does not.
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
    // The colon in the match keeps a longer key from passing for this one. The value keeps its
    // leading tab ("\t64"), which the stream reads below skip.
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
  // "\t1000\t0\t0\t0" gives real 1000 and effective 0; fewer than two numbers give nothing.
  if (!(ids >> real >> effective)) return std::nullopt;
  return ProcessUsers{static_cast<uid_t>(real), static_cast<uid_t>(effective)};
}

namespace {

constexpr const char* ownFolder = "self";

// Whether the two processes are in the same pid namespace: the links of /proc/PID/ns/pid name
// it ("pid:[4026531836]"); nothing when this one's cannot be read.
std::optional<bool> SamePidNamespace(const std::string& pid) {
  const std::string theirs = LinkTarget(ProcessFolder(pid) + "/ns/pid");
  const std::string ours = LinkTarget(ProcessFolder(ownFolder) + "/ns/pid");
  // Without this, two unreadable links would compare as equal.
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
  // Inode numbers repeat across file systems, so the device must match too.
  return theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino;
}

}  // namespace

bool InNestedPidNamespace(const std::string& statusText) {
  const std::optional<std::string> ids = StatusValue(statusText, "NSpid");
  if (!ids) return false;  // a kernel before 4.1 tells none
  std::istringstream words(*ids);
  std::size_t count = 0;
  for (std::string id; words >> id;) ++count;
  // "\t812\t7" counts two, so nested; "\t812" counts one.
  return count > 1;
}

bool SharesCallersPlace(const std::string& pid) {
  const std::optional<bool> samePidNamespace = SamePidNamespace(pid);
  const bool pidNamespace =
      samePidNamespace ? *samePidNamespace : !InNestedPidNamespace(ReadFile(ProcessFolder(pid) + "/status").text);
  // What cannot be determined counts as shared: with no readable links, NSpid line or root, the
  // answer is true.
  return pidNamespace && SameRoot(pid).value_or(true);
}

}  // namespace AgentUnix::Posix
