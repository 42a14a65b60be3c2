#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Which process holds the listening socket that takes the connections to a port of 127.0.0.1.
// The kernel's tables of TCP sockets (/proc/net/tcp, /proc/net/tcp6) name the socket by its
// inode, and its user; the open files of each process (/proc/PID/fd) name their sockets by inode
// too. The processes of the socket's user are searched first, those with the smaller tables of open
// files first (FDSize in /proc/PID/status), and the search stops at the first holder: a local user
// who holds millions of open files in processes of its own slows it down only by holding the
// socket in one of them. Reading another user's open files needs root.
namespace AgentUnix::PortOwner {

struct Listener {
  unsigned long inode = 0;
  uid_t uid = 0;  // the user of the socket, as the table tells it
};

// The listening sockets that a connection to 127.0.0.1:port reaches (one bound to 127.0.0.1, to
// every IPv4 address, or to every address of both families).
std::vector<Listener> LoopbackListeners(int port);

struct Holder {
  int pid = 0;
  std::optional<uid_t> uid;  // its effective user; nothing when it cannot be told
  std::string user;          // the same, by name where it has one
  std::string executable;    // empty when it cannot be told
};

struct Search {
  std::optional<Holder> holder;  // nothing when none was found
  bool complete = true;          // false when the time ran out first
};

// The first process that holds one of the sockets, searched until the deadline.
Search HolderOf(const std::vector<Listener>& listeners, std::chrono::steady_clock::time_point deadline);

// One line of a kernel table: the listener when it is a listening socket reached by
// 127.0.0.1:port. The tables' header line is no socket.
std::optional<Listener> LoopbackListenerIn(const std::string& tableLine, int port);

}  // namespace AgentUnix::PortOwner
