#include "check/ServiceCheck.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "check/CheckConstants.h"
#include "check/ConnectProbe.h"
#include "check/PortOwner.h"
#include "common/ServiceAddress.h"

namespace AgentUnix::ServiceCheck {
namespace {

constexpr const char* name = "service";

// "process 812 (/usr/bin/zrk-agent) of user zrk-agent", for each holder.
std::string Holders(int port) {
  const std::vector<PortOwner::Holder> holders = PortOwner::OfLoopbackPort(port);
  if (holders.empty()) return "no process is found to hold it";
  std::string text;
  for (const PortOwner::Holder& holder : holders) {
    text += (text.empty() ? "held by process " : " and process ") + std::to_string(holder.pid) + " (" +
            (holder.executable.empty() ? std::string("executable unknown") : holder.executable) + ") of user " +
            holder.user;
  }
  return text + ", which decides every job";
}

}  // namespace

Check::Finding Of() {
  const ServiceAddress::HostAndPort address = ServiceAddress::OfService();
  const std::string where = ServiceAddress::Text();
  const ConnectProbe::Result probe =
      ConnectProbe::ToIpv4(address.host, address.port, Constants::serviceConnectMilliseconds);
  switch (probe.outcome) {
    case ConnectProbe::Outcome::Connected:
      if (geteuid() != 0)
        return Check::Ok(name, where + " takes connections; telling which process holds it needs root");
      return Check::Ok(name, where + " takes connections, " + Holders(address.port));
    case ConnectProbe::Outcome::Refused:
      return Check::Warning(name, "nothing listens on " + where + ", so jobs print unreported",
                            "start the print agent service");
    case ConnectProbe::Outcome::Silent:
      return Check::Warning(name,
                            where + " takes no connection within " +
                                std::to_string(Constants::serviceConnectMilliseconds / 1000) +
                                " s, so jobs print unreported",
                            "see what holds the port, as root: ss -ltnp sport = :" + std::to_string(address.port));
    case ConnectProbe::Outcome::Failed:
      break;
  }
  return Check::Warning(name, where + " cannot be reached: " + probe.cause + ", so jobs print unreported",
                        "start the print agent service, and see that the loopback interface is up");
}

}  // namespace AgentUnix::ServiceCheck
