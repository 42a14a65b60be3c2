#pragma once

// What the errno of a failed connect(2) (or of the wait for one in progress) says about the
// other side. Callers differ in what they make of it: a scheduler that provably does not run
// is told from one that is there and silent, a port nobody holds from a network that fails.
namespace AgentUnix::Posix {

enum class ConnectOutcome {
  Connected,  // no error
  Refused,    // ECONNREFUSED: nobody listens there
  NoSocket,   // ENOENT: no socket file at the path
  NoRoute,    // EADDRNOTAVAIL, EAFNOSUPPORT, ENETUNREACH, EHOSTUNREACH: no address of that kind, or no way there
  TimedOut,   // ETIMEDOUT: neither taken nor refused in time
  Other,      // anything else, EAGAIN among them (a local socket whose queue is full)
};

ConnectOutcome ConnectOutcomeOf(int error);

}  // namespace AgentUnix::Posix
