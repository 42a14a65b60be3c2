#include "check/PortOwner.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "posix/LinkTarget.h"
#include "posix/Processes.h"
#include "posix/ReadFile.h"

#include "check/LineText.h"

namespace AgentUnix::PortOwner {
namespace {

using Clock = std::chrono::steady_clock;

// The addresses whose listening socket takes a connection to 127.0.0.1, as the tables write
// them (each 32-bit word in the machine's order): IPv4's 127.0.0.1 and any address; IPv6's
// any address and 127.0.0.1 mapped into IPv6.
const std::set<std::string> reachingAddresses = {"0100007F", "00000000", "00000000000000000000000000000000",
                                                 "0000000000000000FFFF00000100007F"};
constexpr const char* listenState = "0A";
// How many open files are looked at between two looks at the clock.
constexpr int filesBetweenLooks = 4096;

// The size of the process's table of open files, from the "FDSize:" line of /proc/PID/status: a
// cheap look at how many it may hold.
unsigned long TableSize(const std::string& pid) {
  const std::optional<std::string> value =
      Posix::StatusValue(Posix::ReadFile(Posix::ProcessFolder(pid) + "/status").text, "FDSize");
  std::istringstream size(value.value_or(""));
  unsigned long slots = 0;
  return size >> slots ? slots : 0;
}

struct Process {
  std::string pid;
  bool ofUser = false;
  unsigned long tableSize = 0;
};

// The processes in the order they are searched: those of the sockets' users first, and among
// each the ones with the smaller tables of open files first, so that processes holding files by
// the thousand come last.
std::vector<std::string> InSearchOrder(const std::set<uid_t>& users) {
  std::vector<Process> processes;
  for (const std::string& pid : Posix::ProcessIds()) {
    struct stat status = {};
    const bool ofUser = stat(Posix::ProcessFolder(pid).c_str(), &status) == 0 && users.count(status.st_uid) > 0;
    processes.push_back({pid, ofUser, TableSize(pid)});
  }
  std::stable_sort(processes.begin(), processes.end(), [](const Process& a, const Process& b) {
    return a.ofUser != b.ofUser ? a.ofUser : a.tableSize < b.tableSize;
  });
  std::vector<std::string> pids;
  for (const Process& process : processes) pids.push_back(process.pid);
  return pids;
}

enum class Held { Yes, No, TimeOut };

Held HoldsOneOf(const std::string& pid, const std::set<std::string>& targets, Clock::time_point deadline,
                int& sinceLook) {
  const std::string folder = Posix::ProcessFolder(pid) + "/fd";
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) return Held::No;
  Held held = Held::No;
  while (const dirent* entry = readdir(entries)) {
    if (++sinceLook >= filesBetweenLooks) {
      sinceLook = 0;
      if (Clock::now() >= deadline) {
        held = Held::TimeOut;
        break;
      }
    }
    if (entry->d_name[0] == '.') continue;
    // Relative to the open folder: a whole path would be walked again for each of them.
    if (targets.count(Posix::LinkTargetIn(dirfd(entries), entry->d_name)) > 0) {
      held = Held::Yes;
      break;
    }
  }
  closedir(entries);
  return held;
}

// The process as a holder: its effective user, from /proc/PID/status, and its executable.
Holder HolderAt(const std::string& pid) {
  const std::optional<Posix::ProcessUsers> users =
      Posix::UsersInStatus(Posix::ReadFile(Posix::ProcessFolder(pid) + "/status").text);
  Holder holder;
  holder.pid = std::stoi(pid);
  if (users) holder.uid = users->effective;
  holder.user = users ? LineText::UserName(users->effective) : "an unknown user";
  holder.executable = Posix::LinkTarget(Posix::ProcessFolder(pid) + "/exe");
  return holder;
}

}  // namespace

std::optional<Listener> LoopbackListenerIn(const std::string& tableLine, int port) {
  // "  0: 0100007F:DAF4 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 12345 ..."
  std::istringstream fields(tableLine);
  std::string slot, local, remote, state, queues, timer, retransmits;
  unsigned long uid = 0;
  unsigned long timeout = 0;
  Listener listener;
  if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
        listener.inode)) {
    return std::nullopt;
  }
  const auto colon = local.find(':');
  if (colon == std::string::npos || state != listenState || reachingAddresses.count(local.substr(0, colon)) == 0) {
    return std::nullopt;
  }
  const std::string portText = local.substr(colon + 1);
  if (portText.empty() || portText.size() > 4 ||
      portText.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos ||
      std::stoul(portText, nullptr, 16) != static_cast<unsigned long>(port)) {
    return std::nullopt;
  }
  listener.uid = static_cast<uid_t>(uid);
  return listener;
}

std::vector<Listener> LoopbackListeners(int port) {
  std::vector<Listener> listeners;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream lines(table);
    for (std::string line; std::getline(lines, line);) {
      if (const std::optional<Listener> listener = LoopbackListenerIn(line, port)) listeners.push_back(*listener);
    }
  }
  return listeners;
}

Search HolderOf(const std::vector<Listener>& listeners, Clock::time_point deadline) {
  std::set<std::string> targets;
  std::set<uid_t> users;
  for (const Listener& listener : listeners) {
    targets.insert("socket:[" + std::to_string(listener.inode) + "]");
    users.insert(listener.uid);
  }
  if (targets.empty()) return {};
  int sinceLook = 0;
  for (const std::string& pid : InSearchOrder(users)) {
    const Held held = HoldsOneOf(pid, targets, deadline, sinceLook);
    if (held == Held::TimeOut) return {std::nullopt, false};
    if (held == Held::Yes) return {HolderAt(pid), true};
  }
  return {};
}

}  // namespace AgentUnix::PortOwner
