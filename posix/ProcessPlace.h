#pragma once

#include <string>

// Whether a process of /proc lives where the caller does, or in another system on the same
// kernel: a container's processes show in the host's /proc too. A process is the caller's
// neighbour when it is in the caller's pid namespace and has the caller's root folder (its
// mounts may still be its own, as those of a service the service manager sandboxes are). A
// container has its own pid namespace, or its own root, or both.
namespace AgentUnix::Posix {

// Looking at another user's namespaces and root needs root. Without that, the pid namespace is
// told by the status file's NSpid line, which anyone may read (one id a namespace, from that of
// /proc on: more than one is a namespace below), and the root is taken as the caller's.
bool SharesCallersPlace(const std::string& pid);

// From the status file: the process is in a pid namespace below that of /proc.
bool InNestedPidNamespace(const std::string& statusText);

}  // namespace AgentUnix::Posix
