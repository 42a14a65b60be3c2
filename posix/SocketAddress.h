#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>

// The address of a socket to connect to, built once for connect(2): a local socket's path, or
// an IPv4 or IPv6 address with its port.
namespace AgentUnix::Posix {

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

}  // namespace AgentUnix::Posix
