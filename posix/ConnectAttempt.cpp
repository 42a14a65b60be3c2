#include "posix/ConnectAttempt.h"

#include <poll.h>

#include <cerrno>

#include "posix/Descriptor.h"

namespace AgentUnix::Posix {
namespace {

// The outcome of an attempt in progress, once it is made or has failed, or the time is out.
int AwaitConnection(int fd, int milliseconds) {
  pollfd ready{fd, POLLOUT, 0};
  int count = 0;
  do {
    count = poll(&ready, 1, milliseconds);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) return ETIMEDOUT;
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

}  // namespace

int ConnectError(const sockaddr* address, socklen_t length, int milliseconds) {
  const Descriptor socketFd(socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socketFd.Get() < 0) return errno;
  int error = connect(socketFd.Get(), address, length) == 0 ? 0 : errno;
  if (error == EINPROGRESS) error = AwaitConnection(socketFd.Get(), milliseconds);
  return error;
}

}  // namespace AgentUnix::Posix
