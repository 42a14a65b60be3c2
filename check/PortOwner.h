#pragma once

#include <string>
#include <vector>

// Which processes hold the listening socket that takes the connections to a port of 127.0.0.1:
// the kernel's tables of TCP sockets (/proc/net/tcp, /proc/net/tcp6) name the socket, and the
// open files of each process (/proc/PID/fd) name its holders. Reading another user's open files
// needs root.
namespace AgentUnix::PortOwner {

struct Holder {
  int pid = 0;
  std::string user;        // its effective user, by name where it has one
  std::string executable;  // empty when it cannot be told
};

// The holders of every listening socket that a connection to 127.0.0.1:port reaches (one bound
// to 127.0.0.1, to every IPv4 address, or to every address of both families).
std::vector<Holder> OfLoopbackPort(int port);

// One line of a kernel table: true when it is a listening socket reached by 127.0.0.1:port; its
// inode then goes to inode. The tables' header line is no socket.
bool IsLoopbackListener(const std::string& tableLine, int port, unsigned long& inode);

}  // namespace AgentUnix::PortOwner
