#include "posix/Connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "posix/Descriptor.h"

namespace AgentUnix::Posix {

SocketAddress LocalSocketAddress(const std::string& path) {
  SocketAddress place;
  auto& address = reinterpret_cast<sockaddr_un&>(place.storage);
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  place.length = sizeof(sockaddr_un);
  return place;
}

std::optional<SocketAddress> IpAddress(int family, const std::string& host, int port) {
  SocketAddress place;
  if (family == AF_INET) {
    auto& address = reinterpret_cast<sockaddr_in&>(place.storage);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return std::nullopt;
    place.length = sizeof(sockaddr_in);
    return place;
  }
  if (family == AF_INET6) {
    auto& address = reinterpret_cast<sockaddr_in6&>(place.storage);
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET6, host.c_str(), &address.sin6_addr) != 1) return std::nullopt;
    place.length = sizeof(sockaddr_in6);
    return place;
  }
  return std::nullopt;
}

namespace {

// The outcome of an attempt in progress, once it is made or has failed, or the time is out.
int AwaitConnection(int fd, int milliseconds) {
  pollfd ready{fd, POLLOUT, 0};
  int count = 0;
  do {
    count = poll(&ready, 1, milliseconds);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) return ETIMEDOUT;
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

}  // namespace

int ConnectError(const sockaddr* address, socklen_t length, int milliseconds) {
  const Descriptor socketFd(socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socketFd.Get() < 0) return errno;
  int error = connect(socketFd.Get(), address, length) == 0 ? 0 : errno;
  if (error == EINPROGRESS) error = AwaitConnection(socketFd.Get(), milliseconds);
  return error;
}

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
    default:
      return ConnectOutcome::Other;
  }
}

}  // namespace AgentUnix::Posix
