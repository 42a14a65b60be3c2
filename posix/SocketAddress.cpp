/*
 * Fills a generic socket address for one family and records the length that connect needs with it.
 * The storage starts zeroed, so fields not set here stay zero.
 */
#include "posix/SocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/un.h>

#include <cstdint>
#include <cstring>

namespace AgentUnix::Posix {

SocketAddress LocalSocketAddress(const std::string& path) {
  SocketAddress place;
  auto& address = reinterpret_cast<sockaddr_un&>(place.storage);
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds; the zeroed last byte then ends even a cut
  // path.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  place.length = sizeof(sockaddr_un);
  return place;
}

std::optional<SocketAddress> IpAddress(int family, const std::string& host, int port) {
  SocketAddress place;
  if (family == AF_INET) {
    auto& address = reinterpret_cast<sockaddr_in&>(place.storage);
    address.sin_family = AF_INET;
    // Ports travel in network byte order, high byte first: 631 is stored as bytes 2 and 119.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Only a numeric address gives 1; a name such as "localhost" is not looked up and yields
    // nothing.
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

}  // namespace AgentUnix::Posix
