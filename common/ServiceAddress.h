#pragma once

#include <string>

#include "common/Constants.h"

// Where the print agent service is, as Constants::serviceHttpUrl ("http://HOST:PORT") says.
namespace AgentUnix::ServiceAddress {

struct HostAndPort {
  std::string host;
  int port = 80;
};

inline HostAndPort FromUrl(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t colon = url.rfind(':');
  if (colon == std::string::npos || colon < hostStart) {
    return {url.substr(hostStart), 80};
  }
  return {url.substr(hostStart, colon - hostStart), std::stoi(url.substr(colon + 1))};
}

inline HostAndPort Configured() { return FromUrl(Constants::serviceHttpUrl); }

// As the administrator's lines name it: "127.0.0.1:56564".
inline std::string Text() {
  const HostAndPort address = Configured();
  return address.host + ":" + std::to_string(address.port);
}

}  // namespace AgentUnix::ServiceAddress
