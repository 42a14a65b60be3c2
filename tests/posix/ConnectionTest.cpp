// What a failed connection attempt says about the other side: the table the callers build on,
// and the real attempts behind its main rows, through the addresses the toolkit builds.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "ProductPrinters.h"
#include "RowName.h"
#include "posix/Connection.h"
#include "posix/Descriptor.h"

namespace AgentUnix::Posix {
namespace {

struct ErrorCase : ZrkTest::Row {
  int error;
  ConnectOutcome outcome;
};

class ConnectOutcomeTable : public testing::TestWithParam<ErrorCase> {};

TEST_P(ConnectOutcomeTable, TellsTheOtherSide) { EXPECT_EQ(ConnectOutcomeOf(GetParam().error), GetParam().outcome); }

INSTANTIATE_TEST_SUITE_P(Errors, ConnectOutcomeTable,
                         testing::Values(ErrorCase{{"NoError"}, 0, ConnectOutcome::Connected},
                                         ErrorCase{{"ConnectionRefused"}, ECONNREFUSED, ConnectOutcome::Refused},
                                         ErrorCase{{"NoSocketFile"}, ENOENT, ConnectOutcome::NoSocket},
                                         ErrorCase{{"NoSuchLocalAddress"}, EADDRNOTAVAIL, ConnectOutcome::NoRoute},
                                         ErrorCase{{"FamilyNotSupported"}, EAFNOSUPPORT, ConnectOutcome::NoRoute},
                                         ErrorCase{{"NetworkUnreachable"}, ENETUNREACH, ConnectOutcome::NoRoute},
                                         ErrorCase{{"HostUnreachable"}, EHOSTUNREACH, ConnectOutcome::NoRoute},
                                         ErrorCase{{"TimedOut"}, ETIMEDOUT, ConnectOutcome::TimedOut},
                                         ErrorCase{{"QueueFull"}, EAGAIN, ConnectOutcome::Other},
                                         ErrorCase{{"PermissionDenied"}, EACCES, ConnectOutcome::Other}),
                         ZrkTest::RowName());

// The outcome of a plain, blocking connection attempt to the address.
ConnectOutcome AttemptAt(const SocketAddress& address) {
  const Descriptor fd(socket(address.Family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.IsOpen()) return ConnectOutcomeOf(errno);
  return ConnectOutcomeOf(connect(fd.Get(), address.Get(), address.length) == 0 ? 0 : errno);
}

// A TCP socket of 127.0.0.1 on a port the system chose, listening or not.
struct LoopbackPort {
  explicit LoopbackPort(bool listening) : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A port that cannot be had stays 0, which the cases refuse.
    if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port = ntohs(address.sin_port);
    if (listening && listen(fd.Get(), 1) != 0) port = 0;
  }
  Descriptor fd;
  int port = 0;
};

TEST(ConnectOutcomeOfAnAttempt, ALoopbackListenerTakesTheConnection) {
  const LoopbackPort listener(true);
  ASSERT_NE(listener.port, 0);
  const std::optional<SocketAddress> address = IpAddress(AF_INET, "127.0.0.1", listener.port);
  ASSERT_TRUE(address);
  EXPECT_EQ(AttemptAt(*address), ConnectOutcome::Connected);
}

TEST(ConnectOutcomeOfAnAttempt, APortNobodyListensOnRefuses) {
  // Bound and not listening: nobody else can take the port while the test looks at it.
  const LoopbackPort bound(false);
  ASSERT_NE(bound.port, 0);
  const std::optional<SocketAddress> address = IpAddress(AF_INET, "127.0.0.1", bound.port);
  ASSERT_TRUE(address);
  EXPECT_EQ(AttemptAt(*address), ConnectOutcome::Refused);
}

TEST(ConnectOutcomeOfAnAttempt, AMissingLocalSocketIsNoSocket) {
  EXPECT_EQ(AttemptAt(LocalSocketAddress("/nonexistent/zrk-posix-test.sock")), ConnectOutcome::NoSocket);
}

TEST(SocketAddressOfAHost, OnlyAnAddressOfTheFamilyIsOne) {
  EXPECT_TRUE(IpAddress(AF_INET, "127.0.0.1", 631));
  EXPECT_TRUE(IpAddress(AF_INET6, "::1", 631));
  EXPECT_FALSE(IpAddress(AF_INET, "::1", 631));
  EXPECT_FALSE(IpAddress(AF_INET6, "127.0.0.1", 631));
  EXPECT_FALSE(IpAddress(AF_INET, "localhost", 631));
}

TEST(SocketAddressOfAHost, CarriesThePortInNetworkOrder) {
  const std::optional<SocketAddress> address = IpAddress(AF_INET6, "::1", 56564);
  ASSERT_TRUE(address);
  EXPECT_EQ(address->length, sizeof(sockaddr_in6));
  EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in6*>(address->Get())->sin6_port), 56564);
}

}  // namespace
}  // namespace AgentUnix::Posix
