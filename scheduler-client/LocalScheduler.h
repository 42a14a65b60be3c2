#pragma once

#include <string>

#include "scheduler-client/LibCups.h"

// The CUPS scheduler of this machine, as the package's own programs reach it: through its own
// socket or its port on this machine, never the server of the client configuration, which may
// be another machine's.
namespace AgentUnix::LocalScheduler {

// One of the places where the scheduler takes connections.
struct Place {
  std::string name;  // as the lines name it: "/run/cups/cups.sock", "127.0.0.1:631", "[::1]:631"
  std::string host;  // as libcups connects to it: the socket's path, or "localhost"
  int port = 0;      // 0 for the socket
};

// What Connect found: a scheduler that answers, with the connection, or why there is none.
struct ConnectResult {
  enum class State {
    Answering,     // it took a connection: the connection holds it
    Stopped,       // provably not running: its places refuse or are missing, and no cupsd runs
    NotAnswering,  // it runs, or may, and takes no connection in time
  };
  State state = State::Stopped;
  LibCups::Connection connection;
  Place place;  // for Answering, where it took the connection
  // For NotAnswering, what was seen: "/run/cups/cups.sock took no connection; cupsd runs as
  // process 812".
  std::string seen;
};

// Tries the scheduler's socket, then its port, each for at most connectMilliseconds; on the
// connection each answer may take answerSeconds. A cupsd runs, for Stopped and NotAnswering, when
// a process of the scheduler (IsSchedulerProcess) shares this program's pid namespace and root
// (posix/Processes.h): that of a container on this machine is another system's scheduler.
ConnectResult Connect(int connectMilliseconds, double answerSeconds);

// A connection to a place where the scheduler took one before; empty when it takes none now.
LibCups::Connection ConnectAt(const Place& place, int connectMilliseconds, double answerSeconds);

// True for the scheduler's own process: one whose executable is cupsd and which runs as root.
// A program of another user that is named cupsd is none. statusText is its /proc/PID/status;
// executable the target of /proc/PID/exe, or empty when it cannot be read, when comm, its
// name, stands for it: telling another user's executable needs root, and no other user can start
// a process of root's.
bool IsSchedulerProcess(const std::string& statusText, const std::string& executable, const std::string& comm);

}  // namespace AgentUnix::LocalScheduler
