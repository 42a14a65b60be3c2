/*
 * Makes one timed TCP connect and sorts its error number into an outcome the caller can act on; a
 * cause comes only with Failed.
 */
#include "check/ConnectProbe.h"

#include <sys/socket.h>

#include <cstring>
#include <optional>

#include "posix/Connection.h"

namespace AgentUnix::ConnectProbe {

Result ToIpv4(const std::string& host, int port, int milliseconds) {
  const std::optional<Posix::SocketAddress> address = Posix::IpAddress(AF_INET, host, port);
  if (!address) return {Outcome::Failed, "no IPv4 address: " + host};
  const int error = Posix::ConnectError(address->Get(), address->length, milliseconds);
  switch (Posix::ConnectOutcomeOf(error)) {
    case Posix::ConnectOutcome::Connected:
      return {Outcome::Connected, {}};
    case Posix::ConnectOutcome::Refused:
      return {Outcome::Refused, {}};
    case Posix::ConnectOutcome::TimedOut:
      return {Outcome::Silent, {}};
    // These three share the return below, where the system's own text for the error becomes the
    // cause, so "Network is unreachable" reaches the reader.
    case Posix::ConnectOutcome::NoSocket:
    case Posix::ConnectOutcome::NoRoute:
    case Posix::ConnectOutcome::Other:
      break;
  }
  return {Outcome::Failed, std::strerror(error)};
}

}  // namespace AgentUnix::ConnectProbe
