#include "common/BoundedStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace AgentUnix::IPC {
namespace {

// Of the answer's first bytes, what tells whether it is HTTP at all.
constexpr std::size_t startKept = 8;

int Milliseconds(timeval timeout) {
  const long long total = static_cast<long long>(timeout.tv_sec) * 1000 + timeout.tv_usec / 1000;
  return static_cast<int>(std::min<long long>(total, 0x7fffffff));
}

// Whether the socket becomes ready for the events within the timeout; a signal does not end
// the wait early.
bool WaitFor(socket_t socket, short events, timeval timeout) {
  pollfd ready{socket, events, 0};
  int count = 0;
  do {
    count = poll(&ready, 1, Milliseconds(timeout));
  } while (count < 0 && errno == EINTR);
  return count > 0;
}

void AddressText(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

bool BoundedStream::is_readable() const { return begin_ < end_ || WaitFor(socket_, POLLIN, readTimeout_); }

bool BoundedStream::is_writable() const { return WaitFor(socket_, POLLOUT, writeTimeout_); }

ssize_t BoundedStream::Fill() {
  if (!WaitFor(socket_, POLLIN, readTimeout_)) {
    seen_.end = ReadingSeen::End::TimedOut;
    return -1;
  }
  ssize_t count = 0;
  do {
    count = recv(socket_, buffer_.data(), buffer_.size(), 0);
  } while (count < 0 && errno == EINTR);
  if (count == 0) {
    seen_.end = ReadingSeen::End::Closed;
  } else if (count < 0) {
    seen_.end = ReadingSeen::End::Failed;
    seen_.error = errno;
  }
  begin_ = 0;
  end_ = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (seen_.start.size() < startKept) {
    seen_.start.append(buffer_.data(), std::min(end_, startKept - seen_.start.size()));
  }
  seen_.bytes += end_;
  return count;
}

ssize_t BoundedStream::read(char* ptr, size_t size) {
  if (begin_ == end_) {
    const ssize_t filled = Fill();
    if (filled <= 0) {
      return filled;
    }
  }
  const std::size_t count = std::min(size, end_ - begin_);
  if (!meter_.Admit(buffer_.data() + begin_, count)) {
    return -1;
  }
  std::memcpy(ptr, buffer_.data() + begin_, count);
  begin_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t BoundedStream::write(const char* ptr, size_t size) {
  if (!is_writable()) {
    seen_.end = ReadingSeen::End::TimedOut;
    return -1;
  }
  ssize_t count = 0;
  do {
    count = send(socket_, ptr, size, MSG_NOSIGNAL);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    seen_.end = ReadingSeen::End::Failed;
    seen_.error = errno;
  }
  return count;
}

void BoundedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    AddressText(address, ip, port);
  }
}

void BoundedStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    AddressText(address, ip, port);
  }
}

}  // namespace AgentUnix::IPC
