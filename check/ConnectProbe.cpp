#include "check/ConnectProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "scheduler/ConnectAttempt.h"

namespace AgentUnix::ConnectProbe {

Result ToIpv4(const std::string& host, int port, int milliseconds) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return {Outcome::Failed, "no IPv4 address: " + host};
  const int error = ConnectAttempt::ErrorOf(reinterpret_cast<const sockaddr*>(&address), sizeof address, milliseconds);
  if (error == 0) return {Outcome::Connected, {}};
  if (error == ECONNREFUSED) return {Outcome::Refused, {}};
  if (error == ETIMEDOUT) return {Outcome::Silent, {}};
  return {Outcome::Failed, std::strerror(error)};
}

}  // namespace AgentUnix::ConnectProbe
