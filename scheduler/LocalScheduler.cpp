#include "scheduler/LocalScheduler.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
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

struct Address {
  std::string name;  // as the lines name it: "/run/cups/cups.sock", "127.0.0.1:631"
  sockaddr_storage address{};
  socklen_t length = 0;
};

Address SocketPlace() {
  Address place{Constants::cupsDomainSocketPath, {}, sizeof(sockaddr_un)};
  auto& address = reinterpret_cast<sockaddr_un&>(place.address);
  address.sun_family = AF_UNIX;
  // The storage starts zeroed and the copy leaves the last byte of sun_path alone, so the path
  // always ends in a zero byte.
  std::strncpy(address.sun_path, Constants::cupsDomainSocketPath, sizeof address.sun_path - 1);
  return place;
}

Address PortPlace(int family, const char* host, int port) {
  Address place;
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
Attempt TryConnect(const Address& place, int milliseconds) {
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

std::string ReadLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// An unreadable file gives an empty text. A process that ends during the search thus shows no
// "Uid:" line and is passed over.
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  // readlink writes no closing zero byte, so its return value bounds the text. Failure gives an
  // empty string, which makes IsSchedulerProcess fall back to the comm name.
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The process ids of every process of the scheduler's own.
std::vector<std::string> SchedulerProcesses() {
  std::vector<std::string> found;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return found;
  while (const dirent* entry = readdir(processes)) {
    const std::string pid = entry->d_name;
    // Process folders have names of digits alone; this also drops ".", ".." and "self".
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string folder = "/proc/" + pid;
    if (IsSchedulerProcess(ReadWhole(folder + "/status"), LinkTarget(folder + "/exe"), ReadLine(folder + "/comm"))) {
      found.push_back(pid);
    }
  }
  closedir(processes);
  return found;
}

// Its real and effective user, from the "Uid:" line: real, effective, saved, file system.
bool RunsAsRoot(const std::string& statusText) {
  std::istringstream lines(statusText);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream ids(line.substr(4));
    unsigned long real = 1;
    unsigned long effective = 1;
    // The stream is tested too, because reading a word that is no number stores 0, which would
    // pass for root. "Uid: 1000 0 0 0" gives false, since both ids must be 0.
    return static_cast<bool>(ids >> real >> effective) && real == 0 && effective == 0;
  }
  return false;
}

// The file name of the executable; a program replaced on disk since it started is still itself.
std::string ProgramName(std::string executable) {
  constexpr std::string_view replaced = " (deleted)";
  // "/usr/sbin/cupsd (deleted)" is cut to "/usr/sbin/cupsd" here and to "cupsd" below.
  if (executable.size() > replaced.size() &&
      executable.compare(executable.size() - replaced.size(), replaced.size(), replaced) == 0) {
    executable.resize(executable.size() - replaced.size());
  }
  return executable.substr(executable.rfind('/') + 1);
}

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : separator) + text;
  return joined;
}

}  // namespace

ConnectResult Connect(int connectMilliseconds, double answerSeconds) {
  const int port = ippPort();
  const Address places[] = {SocketPlace(), PortPlace(AF_INET, "127.0.0.1", port), PortPlace(AF_INET6, "::1", port)};
  std::vector<std::string> silent;
  for (const Address& place : places) {
    // The plain attempt comes first because it yields an errno; a failure of ConnectAt is just a
    // null connection, which cannot tell refused from silent.
    const Attempt attempt = TryConnect(place, connectMilliseconds);
    if (attempt == Attempt::Connected) {
      const bool bySocket = place.address.ss_family == AF_UNIX;
      // libcups takes a host that begins with "/" as the path of a domain socket, where a port has
      // no meaning, hence 0.
      Place reached{place.name, bySocket ? Constants::cupsDomainSocketPath : "localhost", bySocket ? 0 : port};
      LibCups::Connection connection = ConnectAt(reached, connectMilliseconds, answerSeconds);
      if (connection) return {ConnectResult::State::Answering, std::move(connection), reached, {}};
    }
    // A place that took the plain attempt but gave no CUPS connection also counts as silent, which
    // rules out Stopped.
    if (attempt != Attempt::Refused) silent.push_back(place.name);
  }
  const std::vector<std::string> processes = SchedulerProcesses();
  if (silent.empty() && processes.empty()) {
    return {ConnectResult::State::Stopped, nullptr, {}, {}};
  }
  std::string seen;
  if (!silent.empty()) {
    seen = Joined(silent, " and ") + " took no connection";
  }
  if (!processes.empty()) {
    seen += (seen.empty() ? "" : "; ") + std::string("cupsd runs as process ") + Joined(processes, ", ");
  }
  return {ConnectResult::State::NotAnswering, nullptr, {}, seen};
}

LibCups::Connection ConnectAt(const Place& place, int connectMilliseconds, double answerSeconds) {
  LibCups::Connection connection(httpConnect2(place.host.c_str(), place.port, nullptr, AF_UNSPEC,
                                              HTTP_ENCRYPTION_IF_REQUESTED, 1, connectMilliseconds, nullptr));
  // With no callback given, a wait that reaches the limit fails instead of being continued.
  if (connection) httpSetTimeout(connection.get(), answerSeconds, nullptr, nullptr);
  return connection;
}

bool IsSchedulerProcess(const std::string& statusText, const std::string& executable, const std::string& comm) {
  // Root is required first, so a program named cupsd that another user runs does not count.
  if (!RunsAsRoot(statusText)) return false;
  return (executable.empty() ? comm : ProgramName(executable)) == "cupsd";
}

}  // namespace AgentUnix::LocalScheduler
