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

// Whether a process of /proc lives where the caller does, or in another system on the same
// kernel: a container's processes show in the host's /proc too. A process is the caller's
// neighbour when it is in the caller's pid namespace and has the caller's root folder (its
// mounts may still be its own, as those of a service the service manager sandboxes are). A
// container has its own pid namespace, or its own root, or both.
// Looking at another user's namespaces and root needs root. Without that, the pid namespace is
// told by the status file's NSpid line, which anyone may read (one id a namespace, from that of
// /proc on: more than one is a namespace below), and the root is taken as the caller's.
bool SharesCallersPlace(const std::string& pid);

// From the status file: the process is in a pid namespace below that of /proc.
bool InNestedPidNamespace(const std::string& statusText);

}  // namespace AgentUnix::Posix
