#include "check/PortOwner.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "check/Names.h"

namespace AgentUnix::PortOwner {
namespace {

// The addresses whose listening socket takes a connection to 127.0.0.1, as the tables write
// them (each 32-bit word in the machine's order): IPv4's 127.0.0.1 and any address; IPv6's
// any address and 127.0.0.1 mapped into IPv6.
const std::set<std::string> reachingAddresses = {"0100007F", "00000000", "00000000000000000000000000000000",
                                                 "0000000000000000FFFF00000100007F"};
constexpr const char* listenState = "0A";

std::set<unsigned long> ListenerInodes(int port) {
  std::set<unsigned long> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream lines(table);
    unsigned long inode = 0;
    for (std::string line; std::getline(lines, line);) {
      if (IsLoopbackListener(line, port, inode)) inodes.insert(inode);
    }
  }
  return inodes;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) return names;
  while (const dirent* entry = readdir(entries)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(entries);
  return names;
}

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

bool HoldsOneOf(const std::string& pid, const std::set<unsigned long>& inodes) {
  for (const std::string& fd : Entries("/proc/" + pid + "/fd")) {
    const std::string target = LinkTarget("/proc/" + pid + "/fd/" + fd);
    if (target.rfind("socket:[", 0) != 0) continue;
    if (inodes.count(std::stoul(target.substr(8))) > 0) return true;
  }
  return false;
}

// The effective user, from the "Uid:" line of /proc/PID/status: real, effective, saved, file system.
std::string EffectiveUser(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream ids(line.substr(4));
    unsigned long real = 0;
    unsigned long effective = 0;
    if (!(ids >> real >> effective)) break;
    return Names::OfUser(static_cast<uid_t>(effective));
  }
  return "an unknown user";
}

}  // namespace

bool IsLoopbackListener(const std::string& tableLine, int port, unsigned long& inode) {
  // "  0: 0100007F:DAF4 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 12345 ..."
  std::istringstream fields(tableLine);
  std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
  if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
    return false;
  }
  const auto colon = local.find(':');
  if (colon == std::string::npos || state != listenState) return false;
  return reachingAddresses.count(local.substr(0, colon)) > 0 &&
         std::stoul(local.substr(colon + 1), nullptr, 16) == static_cast<unsigned long>(port);
}

std::vector<Holder> OfLoopbackPort(int port) {
  const std::set<unsigned long> inodes = ListenerInodes(port);
  std::vector<Holder> holders;
  if (inodes.empty()) return holders;
  for (const std::string& pid : Entries("/proc")) {
    if (pid.find_first_not_of("0123456789") != std::string::npos || !HoldsOneOf(pid, inodes)) continue;
    holders.push_back({std::stoi(pid), EffectiveUser(pid), LinkTarget("/proc/" + pid + "/exe")});
  }
  return holders;
}

}  // namespace AgentUnix::PortOwner
