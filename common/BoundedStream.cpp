/*
 * Waits with poll before every receive and send, so that no wait on the socket outlasts its own
 * timeout or the deadline of the exchange. The first read drains the socket block by block into
 * the AnswerReader until it reports an end; that read and later ones are served from the plain
 * answer in memory. The outcome of that one attempt is kept in answer_, and the trace gathers the
 * answer's first bytes, the byte count and how the connection ended.
 */
#include "common/BoundedStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace AgentUnix::IPC {
namespace {

// Of the answer's first bytes, what tells whether it is HTTP at all.
constexpr std::size_t startKept = 8;

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Milliseconds(timeval timeout) {
  return std::chrono::seconds(timeout.tv_sec) + std::chrono::milliseconds(timeout.tv_usec / 1000);
}

// A negative wait would make poll wait without end, so a time already past becomes 0: poll then
// only looks at the socket and returns at once.
int PollMilliseconds(std::chrono::milliseconds wait) {
  return static_cast<int>(std::clamp<long long>(wait.count(), 0, 0x7fffffff));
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

// A signal does not end the wait early; the deadline does, whatever the timeout.
bool BoundedStream::WaitFor(short events, timeval timeout, ConnectionTrace::End& ended) const {
  const Clock::time_point timedOut = Clock::now() + Milliseconds(timeout);
  const Clock::time_point end = std::min(timedOut, deadline_);
  pollfd ready{socket_, events, 0};
  int count = 0;
  do {
    // Reckoned anew after each signal, so that signals can't stretch the wait. Rounded up: with
    // 0.4 ms left poll waits 1 ms, where rounding down would give up early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    count = poll(&ready, 1, PollMilliseconds(left));
  } while (count < 0 && errno == EINTR);
  if (count > 0) {
    return true;
  }
  // When both fall on the same moment, the deadline is named.
  ended = deadline_ <= timedOut ? ConnectionTrace::End::DeadlinePassed : ConnectionTrace::End::TimedOut;
  return false;
}

bool BoundedStream::is_readable() const {
  // A mere question about readiness leaves no mark in the trace.
  ConnectionTrace::End ignored = ConnectionTrace::End::None;
  return answer_ != Answer::Unread || WaitFor(POLLIN, readTimeout_, ignored);
}

bool BoundedStream::is_writable() const {
  ConnectionTrace::End ignored = ConnectionTrace::End::None;
  return WaitFor(POLLOUT, writeTimeout_, ignored);
}

ssize_t BoundedStream::Receive(char* block, std::size_t size) {
  if (!WaitFor(POLLIN, readTimeout_, trace_.end)) {
    return -1;
  }
  ssize_t count = 0;
  do {
    count = recv(socket_, block, size, 0);
  } while (count < 0 && errno == EINTR);
  if (count == 0) {
    trace_.end = ConnectionTrace::End::Closed;
  } else if (count < 0) {
    trace_.end = ConnectionTrace::End::Failed;
    trace_.error = errno;
  }
  const std::size_t received = count > 0 ? static_cast<std::size_t>(count) : 0;
  // With 5 bytes kept and 100 received, 3 more are added; after a close or a failure none are, and
  // the block isn't looked at.
  if (trace_.start.size() < startKept) {
    trace_.start.append(block, std::min(received, startKept - trace_.start.size()));
  }
  trace_.bytes += received;
  return count;
}

bool BoundedStream::ReadAnswer() {
  // Left as it is, not zeroed: only what each receive put into it is ever read, and zeroing it
  // would cost every exchange 16 KiB of writes.
  std::array<char, 16384> block;
  for (;;) {
    const ssize_t count = Receive(block.data(), block.size());
    if (count < 0) {
      return false;
    }
    // The close goes to the reader too, since for some bodies it is the regular end.
    const AnswerReader::Progress progress =
        count == 0 ? reader_.TakeEnd() : reader_.Take(block.data(), static_cast<std::size_t>(count));
    if (progress != AnswerReader::Progress::More) {
      return progress == AnswerReader::Progress::Done;
    }
  }
}

ssize_t BoundedStream::read(char* ptr, size_t size) {
  // A failed attempt is final: later reads return -1 without touching the socket.
  if (answer_ == Answer::Unread) {
    answer_ = ReadAnswer() ? Answer::Read : Answer::Failed;
    if (answer_ == Answer::Read) {
      plain_ = reader_.Plain();
    }
  }
  if (answer_ == Answer::Failed) {
    return -1;
  }
  // With 5 bytes left and room for 16, 5 are handed over; the next call gives 0, the end of the
  // stream.
  const std::size_t count = std::min(size, plain_.size() - handed_);
  std::memcpy(ptr, plain_.data() + handed_, count);
  handed_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t BoundedStream::write(const char* ptr, size_t size) {
  if (!WaitFor(POLLOUT, writeTimeout_, trace_.end)) {
    return -1;
  }
  ssize_t count = 0;
  do {
    // Without MSG_NOSIGNAL, writing to a connection the service has closed would raise SIGPIPE,
    // which by default ends the process; this way it fails with EPIPE.
    count = send(socket_, ptr, size, MSG_NOSIGNAL);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    trace_.end = ConnectionTrace::End::Failed;
    trace_.error = errno;
  }
  return count;
}

void BoundedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // When the address can't be had, ip and port stay as the caller set them.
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
