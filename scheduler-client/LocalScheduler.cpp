#include "scheduler-client/LocalScheduler.h"

#include <cups/cups.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "posix/Connection.h"
#include "posix/Join.h"
#include "posix/LinkTarget.h"
#include "posix/Processes.h"
#include "posix/ReadFile.h"
#include "scheduler-client/SchedulerConstants.h"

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
  Posix::SocketAddress address;
};

Address SocketPlace() {
  return {Constants::cupsDomainSocketPath, Posix::LocalSocketAddress(Constants::cupsDomainSocketPath)};
}

// The host is one of the scheduler's fixed loopback addresses, written as one of the family.
Address PortPlace(int family, const char* host, int port) {
  std::string name =
      (family == AF_INET6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
  return {std::move(name), Posix::IpAddress(family, host, port).value()};
}

// What the place did with an attempt to connect.
Attempt TryConnect(const Address& place, int milliseconds) {
  const int error = Posix::ConnectError(place.address.Get(), place.address.length, milliseconds);
  switch (Posix::ConnectOutcomeOf(error)) {
    case Posix::ConnectOutcome::Connected:
      return Attempt::Connected;
    // No such socket, or one nobody listens on; also no local address of that kind at all.
    case Posix::ConnectOutcome::Refused:
    case Posix::ConnectOutcome::NoSocket:
    case Posix::ConnectOutcome::NoRoute:
      return Attempt::Refused;
    case Posix::ConnectOutcome::TimedOut:
    case Posix::ConnectOutcome::Other:
      break;
  }
  return Attempt::Silent;  // EAGAIN: a socket whose queue is full; ETIMEDOUT; anything else
}

// The file's first line, without its line feed.
std::string FirstLine(const std::string& path) {
  const std::string text = Posix::ReadFile(path).text;
  return text.substr(0, text.find('\n'));
}

// The process ids of every process of this machine's scheduler: a cupsd of a container, whose
// processes the host's /proc shows too, is another system's.
std::vector<std::string> SchedulerProcesses() {
  std::vector<std::string> found;
  for (const std::string& pid : Posix::ProcessIds()) {
    const std::string folder = Posix::ProcessFolder(pid);
    if (IsSchedulerProcess(Posix::ReadFile(folder + "/status").text, Posix::LinkTarget(folder + "/exe"),
                           FirstLine(folder + "/comm")) &&
        Posix::SharesCallersPlace(pid)) {
      found.push_back(pid);
    }
  }
  return found;
}

// Its real and effective user are root.
bool RunsAsRoot(const std::string& statusText) {
  const std::optional<Posix::ProcessUsers> users = Posix::UsersInStatus(statusText);
  return users && users->real == 0 && users->effective == 0;
}

// The file name of the executable; a program replaced on disk since it started is still itself.
std::string ProgramName(std::string executable) {
  constexpr std::string_view replaced = " (deleted)";
  if (executable.size() > replaced.size() &&
      executable.compare(executable.size() - replaced.size(), replaced.size(), replaced) == 0) {
    executable.resize(executable.size() - replaced.size());
  }
  return executable.substr(executable.rfind('/') + 1);
}

}  // namespace

ConnectResult Connect(int connectMilliseconds, double answerSeconds) {
  const int port = ippPort();
  const Address places[] = {SocketPlace(), PortPlace(AF_INET, "127.0.0.1", port), PortPlace(AF_INET6, "::1", port)};
  std::vector<std::string> silent;
  for (const Address& place : places) {
    const Attempt attempt = TryConnect(place, connectMilliseconds);
    if (attempt == Attempt::Connected) {
      const bool bySocket = place.address.Family() == AF_UNIX;
      Place reached{place.name, bySocket ? Constants::cupsDomainSocketPath : "localhost", bySocket ? 0 : port};
      LibCups::Connection connection = ConnectAt(reached, connectMilliseconds, answerSeconds);
      if (connection) return {ConnectResult::State::Answering, std::move(connection), reached, {}};
    }
    if (attempt != Attempt::Refused) silent.push_back(place.name);
  }
  const std::vector<std::string> processes = SchedulerProcesses();
  if (silent.empty() && processes.empty()) {
    return {ConnectResult::State::Stopped, nullptr, {}, {}};
  }
  std::string seen;
  if (!silent.empty()) {
    seen = Posix::Joined(silent, " and ") + " took no connection";
  }
  if (!processes.empty()) {
    seen += (seen.empty() ? "" : "; ") + std::string("cupsd runs as process ") + Posix::Joined(processes, ", ");
  }
  return {ConnectResult::State::NotAnswering, nullptr, {}, seen};
}

LibCups::Connection ConnectAt(const Place& place, int connectMilliseconds, double answerSeconds) {
  LibCups::Connection connection(httpConnect2(place.host.c_str(), place.port, nullptr, AF_UNSPEC,
                                              HTTP_ENCRYPTION_IF_REQUESTED, 1, connectMilliseconds, nullptr));
  if (connection) httpSetTimeout(connection.get(), answerSeconds, nullptr, nullptr);
  return connection;
}

bool IsSchedulerProcess(const std::string& statusText, const std::string& executable, const std::string& comm) {
  if (!RunsAsRoot(statusText)) return false;
  return (executable.empty() ? comm : ProgramName(executable)) == "cupsd";
}

}  // namespace AgentUnix::LocalScheduler
