/*
 * Tests whether something accepts TCP connections at the configured service address and tells who
 * it is. Run makes one connection attempt and turns its outcome into a single finding: OK when
 * connected, otherwise a warning, since jobs still print but unreported. For a connection it looks
 * up the listening sockets of the port; SocketUsers names their users, and as root Holder also
 * searches for the process until the deadline.
 */
#include "check/ServiceCheck.h"

#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "posix/Join.h"

#include "check/CheckConstants.h"
#include "check/ConnectProbe.h"
#include "check/LineText.h"
#include "check/PortOwner.h"
#include "common/ServiceAddress.h"

namespace AgentUnix::ServiceCheck {
namespace {

using LineText::Quoted;

// ", on a socket of user zrk-agent"; nothing when the tables name no socket.
std::string SocketUsers(const std::vector<PortOwner::Listener>& listeners) {
  // A set, so that a user with several listening sockets is named once.
  std::set<uid_t> users;
  for (const PortOwner::Listener& listener : listeners) users.insert(listener.uid);
  std::vector<std::string> names;
  for (const uid_t user : users) names.push_back(Quoted(LineText::UserName(user)));
  // The text brings its own leading comma, so an empty one can be appended without leaving a stray
  // mark.
  return names.empty() ? "" : ", on a socket of user " + Posix::Joined(names, " and ");
}

// "held by process 812 (/usr/bin/zrk-agent) of user zrk-agent, which decides every job".
std::string Holder(const std::string& where, const std::vector<PortOwner::Listener>& listeners,
                   std::chrono::steady_clock::time_point deadline, Check::Progress& progress) {
  // Told anew because the connection is already made: if time runs out now, the report should name
  // the search and not the connection.
  progress.Waiting(name, "the search of the processes for the one that holds " + where);
  const PortOwner::Search search = PortOwner::HolderOf(listeners, deadline);
  // Tested before the holder: a missing holder means that none was found only if the search went
  // through to its end.
  if (!search.complete) return SocketUsers(listeners) + "; the search for the process that holds it ran out of time";
  if (!search.holder) return SocketUsers(listeners) + ", and no process is found to hold it";
  const PortOwner::Holder& holder = *search.holder;
  return ", held by process " + std::to_string(holder.pid) + " (" +
         (holder.executable.empty() ? std::string("executable unknown") : Quoted(holder.executable)) + ") of user " +
         Quoted(holder.user) + ", which decides every job";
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
      // Linux shows the open descriptors of another user's processes only to a privileged process,
      // so without root the line stops at the socket's user.
      if (geteuid() != 0) {
        progress.Found(Check::Ok(name, where + " takes connections" + SocketUsers(listeners) +
                                           "; telling which process holds it needs root"));
      } else {
        progress.Found(Check::Ok(name, where + " takes connections" + Holder(where, listeners, deadline, progress)));
      }
      return;
    }
    case ConnectProbe::Outcome::Refused:
      progress.Found(Check::Warning(name, "nothing listens on " + where + ", so jobs print unreported",
                                    "start the print agent service"));
      return;
    case ConnectProbe::Outcome::Silent:
      // The division is a whole-number one, so the limit is told rightly only in full seconds:
      // 2000 gives 2, but 1500 would give 1.
      progress.Found(Check::Warning(
          name,
          where + " takes no connection within " + std::to_string(Constants::serviceConnectMilliseconds / 1000) +
              " s, so jobs print unreported",
          "see what holds the port, as root: ss -ltnp sport = :" + std::to_string(address.port)));
      return;
    case ConnectProbe::Outcome::Failed:
      // Leaves the switch for the general warning below, which carries the probe's own cause.
      break;
  }
  progress.Found(Check::Warning(name, where + " cannot be reached: " + probe.cause + ", so jobs print unreported",
                                "start the print agent service, and see that the loopback interface is up"));
}

}  // namespace AgentUnix::ServiceCheck
