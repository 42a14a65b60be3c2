#include "scheduler/LocalScheduler.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scheduler/ConnectAttempt.h"
#include "scheduler/SchedulerConstants.h"

namespace AgentUnix::LocalScheduler {
namespace {

// What one of the scheduler's places did with a connection attempt.
enum class Attempt {
  Connected,
  Refused,  // nobody listens: the connection is refused, or there is no socket file
  Silent,   // it neither took nor refused the connection in time, or failed otherwise
};

struct Place {
  std::string name;  // as the lines name it: "/run/cups/cups.sock", "127.0.0.1:631"
  sockaddr_storage address{};
  socklen_t length = 0;
};

Place SocketPlace() {
  Place place{Constants::cupsDomainSocketPath, {}, sizeof(sockaddr_un)};
  auto& address = reinterpret_cast<sockaddr_un&>(place.address);
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Constants::cupsDomainSocketPath, sizeof address.sun_path - 1);
  return place;
}

Place PortPlace(int family, const char* host, int port) {
  Place place;
  place.name = (family == AF_INET6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
  if (family == AF_INET) {
    auto& address = reinterpret_cast<sockaddr_in&>(place.address);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, host, &address.sin_addr);
    place.length = sizeof(sockaddr_in);
  } else {
    auto& address = reinterpret_cast<sockaddr_in6&>(place.address);
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET6, host, &address.sin6_addr);
    place.length = sizeof(sockaddr_in6);
  }
  return place;
}

// What the place did with an attempt to connect.
Attempt TryConnect(const Place& place, int milliseconds) {
  const int error =
      ConnectAttempt::ErrorOf(reinterpret_cast<const sockaddr*>(&place.address), place.length, milliseconds);
  if (error == 0) return Attempt::Connected;
  // No such socket, or one nobody listens on; also no local address of that kind at all.
  if (error == ECONNREFUSED || error == ENOENT || error == EADDRNOTAVAIL || error == EAFNOSUPPORT ||
      error == ENETUNREACH || error == EHOSTUNREACH) {
    return Attempt::Refused;
  }
  return Attempt::Silent;  // EAGAIN: a socket whose queue is full; ETIMEDOUT; anything else
}

// The process ids of every program named cupsd.
std::vector<std::string> SchedulerProcesses() {
  std::vector<std::string> found;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return found;
  while (const dirent* entry = readdir(processes)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "cupsd") found.push_back(pid);
  }
  closedir(processes);
  return found;
}

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : separator) + text;
  return joined;
}

LibCups::Connection ConnectWithLibCups(const char* host, int port, int milliseconds, double answerSeconds) {
  LibCups::Connection connection(
      httpConnect2(host, port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, milliseconds, nullptr));
  if (connection) httpSetTimeout(connection.get(), answerSeconds, nullptr, nullptr);
  return connection;
}

}  // namespace

Reached Connect(int connectMilliseconds, double answerSeconds) {
  const int port = ippPort();
  const Place places[] = {SocketPlace(), PortPlace(AF_INET, "127.0.0.1", port), PortPlace(AF_INET6, "::1", port)};
  std::vector<std::string> silent;
  for (const Place& place : places) {
    const Attempt attempt = TryConnect(place, connectMilliseconds);
    if (attempt == Attempt::Connected) {
      const bool bySocket = place.address.ss_family == AF_UNIX;
      LibCups::Connection connection = ConnectWithLibCups(bySocket ? Constants::cupsDomainSocketPath : "localhost",
                                                          bySocket ? 0 : port, connectMilliseconds, answerSeconds);
      if (connection) return {Reached::State::Answering, std::move(connection), {}};
    }
    if (attempt != Attempt::Refused) silent.push_back(place.name);
  }
  const std::vector<std::string> processes = SchedulerProcesses();
  if (silent.empty() && processes.empty()) {
    return {Reached::State::Stopped, nullptr, {}};
  }
  std::string seen;
  if (!silent.empty()) {
    seen = Joined(silent, " and ") + " took no connection";
  }
  if (!processes.empty()) {
    seen += (seen.empty() ? "" : "; ") + std::string("cupsd runs as process ") + Joined(processes, ", ");
  }
  return {Reached::State::NotAnswering, nullptr, seen};
}

}  // namespace AgentUnix::LocalScheduler
