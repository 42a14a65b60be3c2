#include "check/ServiceCheck.h"

#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "posix/Join.h"

#include "check/CheckConstants.h"
#include "check/ConnectProbe.h"
#include "check/LineText.h"
#include "check/LoginUsers.h"
#include "check/PortOwner.h"
#include "common/ServiceAddress.h"

namespace AgentUnix::ServiceCheck {
namespace {

using LineText::Quoted;

// What an outage of the service does: the filter prints an open queue's jobs unreported, and
// holds a strict queue's until the service answers.
constexpr const char* outage = ", so the jobs of open queues print unreported and those of strict queues wait";

std::set<uid_t> SocketUids(const std::vector<PortOwner::Listener>& listeners) {
  std::set<uid_t> users;
  for (const PortOwner::Listener& listener : listeners) users.insert(listener.uid);
  return users;
}

// ", on a socket of user zrk-agent"; nothing when the tables name no socket.
std::string SocketUsers(const std::vector<PortOwner::Listener>& listeners) {
  std::vector<std::string> names;
  for (const uid_t user : SocketUids(listeners)) names.push_back(Quoted(LineText::UserName(user)));
  return names.empty() ? "" : ", on a socket of user " + Posix::Joined(names, " and ");
}

// What was found of whoever takes the connections, the users it runs as (the holder's, or else
// the socket's), and the command that shows more of it.
struct Taker {
  std::string found;
  std::set<uid_t> users;
  std::string seeIt;
};

// "held by process 812 (/usr/bin/zrk-agent) of user zrk-agent, which decides every job".
Taker Holder(const std::string& where, int port, const std::vector<PortOwner::Listener>& listeners,
             std::chrono::steady_clock::time_point deadline, Check::Progress& progress) {
  const std::string seeHolder = "see which process holds it, as root: ss -ltnp sport = :" + std::to_string(port);
  // Without the process: the users of the listening sockets, and why no process is named.
  const auto bySockets = [&](const std::string& why) {
    return Taker{SocketUsers(listeners) + why, SocketUids(listeners), seeHolder};
  };
  if (geteuid() != 0) return bySockets("; telling which process holds it needs root");
  progress.Waiting(name, "the search of the processes for the one that holds " + where);
  const PortOwner::Search search = PortOwner::HolderOf(listeners, deadline);
  if (!search.complete) return bySockets("; the search for the process that holds it ran out of time");
  if (!search.holder) return bySockets(", and no process is found to hold it");
  const PortOwner::Holder& holder = *search.holder;
  Taker taker{", held by process " + std::to_string(holder.pid) + " (" +
                  (holder.executable.empty() ? std::string("executable unknown") : Quoted(holder.executable)) +
                  ") of user " + Quoted(holder.user) + ", which decides every job",
              {},
              "see what it runs, as root: ps -f -p " + std::to_string(holder.pid)};
  if (holder.uid) taker.users.insert(*holder.uid);
  return taker;
}

// OK, unless a login user's process takes the connections: a person, not a service, then
// decides every job.
Check::Finding OfTaker(const std::string& where, const Taker& taker, Check::Progress& progress) {
  const std::string found = where + " takes connections" + taker.found;
  progress.Waiting(name, std::string(Constants::loginDefsPath) + " to be read");
  const LoginUsers::Range logins = LoginUsers::Read();
  for (const uid_t user : taker.users) {
    if (!LoginUsers::IsLoginUser(user, logins)) continue;
    return Check::Warning(name,
                          found + ", and " + Quoted(LineText::UserName(user)) + " is a login user (" +
                              LoginUsers::Described(user, logins) + ")",
                          "unless it is the print agent service, stop it and keep the port for the service, as "
                          "zrk-print-agent(7) tells under TRUST MODEL; " +
                              taker.seeIt);
  }
  return Check::Ok(name, found);
}

}  // namespace

void Run(Check::Progress& progress, std::chrono::steady_clock::time_point deadline) {
  const ServiceAddress::HostAndPort address = ServiceAddress::Configured();
  const std::string where = ServiceAddress::Text();
  progress.Waiting(name, where + " to take a connection");
  const ConnectProbe::Result probe =
      ConnectProbe::ToIpv4(address.host, address.port, Constants::serviceConnectMilliseconds);
  switch (probe.outcome) {
    case ConnectProbe::Outcome::Connected: {
      const std::vector<PortOwner::Listener> listeners = PortOwner::LoopbackListeners(address.port);
      progress.Found(OfTaker(where, Holder(where, address.port, listeners, deadline, progress), progress));
      return;
    }
    case ConnectProbe::Outcome::Refused:
      progress.Found(Check::Warning(name, "nothing listens on " + where + outage, "start the print agent service"));
      return;
    case ConnectProbe::Outcome::Silent:
      progress.Found(
          Check::Warning(name,
                         where + " takes no connection within " +
                             std::to_string(Constants::serviceConnectMilliseconds / 1000) + " s" + outage,
                         "see what holds the port, as root: ss -ltnp sport = :" + std::to_string(address.port)));
      return;
    case ConnectProbe::Outcome::Failed:
      break;
  }
  progress.Found(Check::Warning(name, where + " cannot be reached: " + probe.cause + outage,
                                "start the print agent service, and see that the loopback interface is up"));
}

}  // namespace AgentUnix::ServiceCheck
