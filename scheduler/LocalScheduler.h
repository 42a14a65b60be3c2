#pragma once

#include <string>

#include "scheduler/LibCups.h"

// The CUPS scheduler of this machine, as the package's own programs reach it: through its own
// socket or its port on this machine, never the server of the client configuration, which may
// be another machine's.
namespace AgentUnix::LocalScheduler {

struct Reached {
  enum class State {
    Answering,     // it took a connection: the connection holds it
    Stopped,       // provably not running: its places refuse or are missing, and no cupsd runs
    NotAnswering,  // it runs, or may, and takes no connection in time
  };
  State state = State::Stopped;
  LibCups::Connection connection;
  // For NotAnswering, what was seen: "/run/cups/cups.sock takes no connection; cupsd runs as
  // process 812".
  std::string seen;
};

// Tries the scheduler's socket, then its port, each for at most connectMilliseconds; on the
// connection each answer may take answerSeconds.
Reached Connect(int connectMilliseconds, double answerSeconds);

}  // namespace AgentUnix::LocalScheduler
