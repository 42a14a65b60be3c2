#pragma once

#include <string>

// A TCP connection attempt that sends nothing: connected, it is closed again at once, so the
// one who listens sees a connection and no request.
namespace AgentUnix::ConnectProbe {

enum class Outcome {
  Connected,
  Refused,  // nobody listens there
  Silent,   // neither taken nor refused in time
  Failed,   // anything else; the cause says what
};

struct Result {
  Outcome outcome = Outcome::Failed;
  std::string cause;  // for Failed ("Network is unreachable")
};

Result ToIpv4(const std::string& host, int port, int milliseconds);

}  // namespace AgentUnix::ConnectProbe
