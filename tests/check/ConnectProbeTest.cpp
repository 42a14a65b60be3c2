// The check's connection attempt to the service's port sends nothing and is closed at once: the
// one who listens sees a connection end without a request, not one left open until the check ends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "check/ConnectProbe.h"

namespace {

using namespace AgentUnix;

// A listener on a port of 127.0.0.1 the kernel chooses.
struct Listener {
  Listener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen";
    }
    port = ntohs(address.sin_port);
  }
  ~Listener() { close(fd); }
  int fd = -1;
  int port = 0;
};

TEST(ConnectProbe, ClosesItsConnectionAtOnceHavingSentNothing) {
  const Listener listener;
  const ConnectProbe::Result result = ConnectProbe::ToIpv4("127.0.0.1", listener.port, 2000);
  ASSERT_EQ(result.outcome, ConnectProbe::Outcome::Connected) << result.cause;
  const int connection = accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(connection, 0);
  pollfd readable{connection, POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1, 2000), 1) << "the probe's connection is still open";
  char byte = 0;
  EXPECT_EQ(recv(connection, &byte, 1, 0), 0) << "the probe sent a byte";
  close(connection);
}

TEST(ConnectProbe, TellsAPortNobodyListensOn) {
  int port = 0;
  {
    const Listener gone;
    port = gone.port;
  }
  EXPECT_EQ(ConnectProbe::ToIpv4("127.0.0.1", port, 2000).outcome, ConnectProbe::Outcome::Refused);
}

}  // namespace
