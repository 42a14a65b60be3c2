#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// The processes of this machine, as the kernel lists them in /proc: one folder a process, named
// by its id. Those not in the caller's pid namespace are not there.
namespace AgentUnix::Posix {

// The id of every process /proc lists, in the order it lists them; its other entries ("self",
// "net", ...) are none. Empty when /proc cannot be read.
std::vector<std::string> ProcessIds();

// The process's folder: "/proc/812".
std::string ProcessFolder(const std::string& pid);

// What follows the colon of the line of the status file that starts with the key ("FDSize" in
// "FDSize:\t64"); nothing when no line does.
std::optional<std::string> StatusValue(const std::string& statusText, const std::string& key);

// The real and effective users a process runs as, from the "Uid:" line of its status file (real,
// effective, saved, file system); nothing when the text holds no such line.
struct ProcessUsers {
  uid_t real = 0;
  uid_t effective = 0;
};
std::optional<ProcessUsers> UsersInStatus(const std::string& statusText);

}  // namespace AgentUnix::Posix
