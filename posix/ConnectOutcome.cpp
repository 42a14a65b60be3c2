/*
 * Sorts the errno of a connection attempt into a handful of outcomes with one stateless switch.
 */
#include "posix/ConnectOutcome.h"

#include <cerrno>

namespace AgentUnix::Posix {

ConnectOutcome ConnectOutcomeOf(int error) {
  switch (error) {
    case 0:
      return ConnectOutcome::Connected;
    case ECONNREFUSED:
      return ConnectOutcome::Refused;
    case ENOENT:
      return ConnectOutcome::NoSocket;
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
    case ENETUNREACH:
    case EHOSTUNREACH:
      return ConnectOutcome::NoRoute;
    case ETIMEDOUT:
      return ConnectOutcome::TimedOut;
    // EACCES, for one, lands here, so a forbidden socket is not taken for a missing one.
    default:
      return ConnectOutcome::Other;
  }
}

}  // namespace AgentUnix::Posix
