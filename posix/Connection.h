#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>

// A connection attempt to a socket, as the package's own programs probe the scheduler's places
// and the service's port: the address built once for connect(2), the attempt, which sends nothing
// and waits no longer than it is given (made, the connection is closed again at once, so the one
// who listens sees a connection and no request), and what its failure says about the other side.
namespace AgentUnix::Posix {

// The address of a socket to connect to: a local socket's path, or an IPv4 or IPv6 address with
// its port.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  sa_family_t Family() const { return storage.ss_family; }
};

// The local socket at the path, cut to the length an address holds.
SocketAddress LocalSocketAddress(const std::string& path);

// The host's address of the family (AF_INET or AF_INET6) and the port; nothing when the host is
// not written as an address of that family ("127.0.0.1", "::1").
std::optional<SocketAddress> IpAddress(int family, const std::string& host, int port);

// 0 when the connection was made; otherwise the errno of the failure, ETIMEDOUT when it was
// neither taken nor refused within the time (ConnectOutcomeOf tells what it says).
int ConnectError(const sockaddr* address, socklen_t length, int milliseconds);

// What the errno of a failed connect(2) (or of the wait for one in progress) says about the
// other side. Callers differ in what they make of it: a scheduler that provably does not run
// is told from one that is there and silent, a port nobody holds from a network that fails.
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
