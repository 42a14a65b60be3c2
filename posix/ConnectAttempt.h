#pragma once

#include <sys/socket.h>

// A connection attempt that sends nothing and waits no longer than it is given: made, the
// connection is closed again at once, so the one who listens sees a connection and no request.
// The package's own programs probe the scheduler's places and the service's port this way.
namespace AgentUnix::Posix {

// 0 when the connection was made; otherwise the errno of the failure, ETIMEDOUT when it was
// neither taken nor refused within the time (ConnectOutcomeOf tells what it says).
int ConnectError(const sockaddr* address, socklen_t length, int milliseconds);

}  // namespace AgentUnix::Posix
