#include "check/ConnectProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace AgentUnix::ConnectProbe {
namespace {

// The attempt's outcome, once the connection is made or has failed, or the time is out.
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

Result ToIpv4(const std::string& host, int port, int milliseconds) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return {Outcome::Failed, "no IPv4 address: " + host};
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return {Outcome::Failed, std::strerror(errno)};
  int error = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  if (error == EINPROGRESS) error = AwaitConnection(fd, milliseconds);
  close(fd);
  if (error == 0) return {Outcome::Connected, {}};
  if (error == ECONNREFUSED) return {Outcome::Refused, {}};
  if (error == ETIMEDOUT) return {Outcome::Silent, {}};
  return {Outcome::Failed, std::strerror(error)};
}

}  // namespace AgentUnix::ConnectProbe
