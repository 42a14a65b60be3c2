/*
 * Plays a service that answers with scripted bytes, over loopback TCP or a Unix socket, and
 * another that listens but never accepts. RawService listens before it starts its thread, so a
 * client can connect as soon as the constructor returns. Serve takes one connection for each
 * action in order: it records the request, calls the hook, sends the action's bytes and closes.
 * The loops that accept, repeat and drip watch stopping_, which the destructor sets before
 * joining; mutex_ guards requests_.
 */
#include "RawService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "Sockets.h"

namespace ZrkTest {
namespace {

std::string Lower(std::string text) {
  // The parameter is unsigned char because tolower is undefined for the negative values a plain
  // char can have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The body length the request head announces, 0 when it announces none.
std::size_t ContentLength(const std::string& head) {
  const std::string lower = Lower(head);
  // The line break in front makes the name match only at the start of a header line. The searched
  // text is 17 characters long, so the number is read from just behind the colon; stoul skips the
  // space and stops at the line's end.
  const std::size_t at = lower.find("\r\ncontent-length:");
  return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 17));
}

// Reads one request, head and body; gives up when the client stops sending for a while.
std::string ReadRequest(int fd) {
  std::string request;
  char block[65536];
  for (;;) {
    const std::size_t headEnd = request.find("\r\n\r\n");
    // The head is passed on with the line break of its last header, and the body starts 4 bytes
    // after headEnd. With headEnd at 100 and a length of 20, the request is complete at 124 bytes.
    // The whole text is searched each time, since the blank line may arrive split over two reads.
    if (headEnd != std::string::npos && request.size() >= headEnd + 4 + ContentLength(request.substr(0, headEnd + 2))) {
      return request;
    }
    pollfd ready{fd, POLLIN, 0};
    // After 10 seconds of silence, or when the client closes, the caller gets whatever has
    // arrived, possibly an incomplete request.
    if (poll(&ready, 1, 10000) <= 0) return request;
    const ssize_t n = recv(fd, block, sizeof block, 0);
    if (n <= 0) return request;
    request.append(block, static_cast<std::size_t>(n));
  }
}

int ListenAt(const sockaddr_storage& address, socklen_t length, int backlog, const std::string& name) {
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  // Lets a port be bound again while connections of an earlier service on it still linger in
  // TIME_WAIT.
  if (fd >= 0 && address.ss_family == AF_INET) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, backlog) != 0) {
    // The reason is taken before close, which may change errno.
    const std::string reason = std::strerror(errno);
    if (fd >= 0) close(fd);
    throw std::runtime_error("the raw service cannot listen on " + name + ": " + reason);
  }
  return fd;
}

sockaddr_storage UnixAddress(const UnixSocket& socket) {
  sockaddr_storage storage{};
  auto& address = reinterpret_cast<sockaddr_un&>(storage);
  address.sun_family = AF_UNIX;
  // The storage is zeroed and the last byte is never written, so the path always ends in a null.
  std::strncpy(address.sun_path, socket.path.c_str(), sizeof address.sun_path - 1);
  return storage;
}

int ListenUnix(const UnixSocket& socket, int backlog = 16) {
  // A socket file left by an earlier service would make bind fail. Usually there is none, so the
  // result of unlink is not looked at.
  unlink(socket.path.c_str());
  return ListenAt(UnixAddress(socket), sizeof(sockaddr_un), backlog, socket.path);
}

sockaddr_storage LoopbackAddress(int port) {
  sockaddr_storage storage{};
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return storage;
}

int Listen(int port, int backlog = 16) {
  return ListenAt(LoopbackAddress(port), sizeof(sockaddr_in), backlog, "127.0.0.1:" + std::to_string(port));
}

}  // namespace

RawService::RawService(std::vector<Action> script, const UnixSocket& socket) : listener_(ListenUnix(socket)) {
  thread_ = std::thread(&RawService::Serve, this, std::move(script));
}

RawService::RawService(std::vector<Action> script, Hook hook, int port)
    : listener_(Listen(port)), hook_(std::move(hook)) {
  thread_ = std::thread(&RawService::Serve, this, std::move(script));
}

// The thread uses listener_ and may set it to -1, so it is read only after the join. ReadRequest
// does not look at stopping_, so the join can take as long as its wait for a silent client.
RawService::~RawService() {
  stopping_ = true;
  thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::vector<std::string> RawService::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// The next connection, or -1 once the service is being stopped.
int RawService::Accept() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    // The short timeout lets the loop notice stopping_ within about 50 ms when nobody connects.
    if (poll(&ready, 1, 50) > 0) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) return fd;
    }
  }
  return -1;
}

// The block is made of whole copies of the bytes, which must not be empty, so that large pieces
// are sent even when the pattern is tiny. endlessCap ends the sending to a client that never stops
// reading.
void RawService::SendRepeated(int fd, const std::string& bytes) {
  std::string block;
  while (block.size() < 65536) block += bytes;
  std::size_t sent = 0;
  std::size_t at = 0;  // where in the block the next byte is
  while (!stopping_ && sent < endlessCap) {
    pollfd ready{fd, POLLOUT, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    if (ready.revents & (POLLERR | POLLHUP)) return;
    // MSG_DONTWAIT keeps a full socket buffer from blocking past stopping_, and MSG_NOSIGNAL turns
    // a vanished client into an error instead of SIGPIPE.
    const ssize_t n = send(fd, block.data() + at, block.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return;  // the client went away
    sent += static_cast<std::size_t>(n);
    // Any place in the block equals the same place within one copy. With 10 bytes the block holds
    // 65540; after 65537 sent from the start, the next byte is number 7 of the pattern.
    at = (at + static_cast<std::size_t>(n)) % bytes.size();
  }
}

// Once through the bytes, or through them again and again until the client goes away.
void RawService::Drip(int fd, const std::string& bytes, std::chrono::milliseconds every, bool once) {
  // The pause comes before each byte, the first included. With once set and 3 bytes, sent runs
  // through 0, 1 and 2 and the loop ends at 3; otherwise the remainder starts the bytes over.
  for (std::size_t sent = 0; !stopping_ && !(once && sent == bytes.size()); ++sent) {
    const auto next = std::chrono::steady_clock::now() + every;
    while (!stopping_ && std::chrono::steady_clock::now() < next) {
      // Only the client's hang-up is asked for, so unread data from it does not cut the pause
      // short. The pause passes in steps of 50 ms, so a shorter interval takes about that long.
      pollfd closed{fd, POLLRDHUP, 0};
      if (poll(&closed, 1, 50) > 0) return;  // the client went away
    }
    if (send(fd, bytes.data() + sent % bytes.size(), 1, MSG_NOSIGNAL) != 1) return;
  }
}

void RawService::Serve(std::vector<Action> script) {
  for (std::size_t connection = 0; connection < script.size(); ++connection) {
    const int fd = Accept();
    if (fd < 0) return;
    const Action& action = script[connection];
    // A connection closed at once is recorded as an empty request, so the positions in requests_
    // match those in the script.
    const std::string request = action.closeAtOnce ? std::string() : ReadRequest(fd);
    {
      // Recorded before anything is sent, so a client that has its reply can rely on Requests()
      // holding its request.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    // Called on the service's thread before the reply and without the lock, so a hook may call
    // Requests(), and the client waits until it returns.
    if (hook_) hook_(connection, request);
    if (!action.closeAtOnce) {
      SendAll(fd, action.reply);
      if (!action.repeated.empty() && action.dripEvery.count() > 0) {
        Drip(fd, action.repeated, action.dripEvery, action.dripOnce);
      } else if (!action.repeated.empty()) {
        SendRepeated(fd, action.repeated);
      }
      if (action.reset) {
        const linger abort{1, 0};  // closing with a zero linger time resets the connection
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      } else {
        shutdown(fd, SHUT_RDWR);
      }
    }
    close(fd);
  }
  // With the script used up, later connections are refused instead of waiting in the queue; -1
  // tells the destructor that nothing is left to close.
  close(listener_);
  listener_ = -1;
}

UnacceptingService::UnacceptingService(int port) : listener_(Listen(port, 0)) {
  FillQueue(LoopbackAddress(port), sizeof(sockaddr_in));
}

UnacceptingService::UnacceptingService(const UnixSocket& socket) : listener_(ListenUnix(socket, 0)) {
  FillQueue(UnixAddress(socket), sizeof(sockaddr_un));
}

// A queue of length 0 holds one connection; a few more make sure it is full.
void UnacceptingService::FillQueue(const sockaddr_storage& address, socklen_t length) {
  for (int i = 0; i < 3; ++i) {
    // A TCP attempt still under way reports EINPROGRESS, and a Unix socket whose queue is full
    // reports EAGAIN; neither counts as a failure.
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Non-blocking: the attempts that do not fit the queue stay in progress, which is the point.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno != EINPROGRESS &&
        errno != EAGAIN) {
      throw std::runtime_error(std::string("cannot fill the queue of connections: ") + std::strerror(errno));
    }
    // The descriptors stay open until the destructor, since closing them would give up the
    // attempts that keep the queue full.
    queued_.push_back(fd);
  }
  // TCP handshakes go on after connect has returned; the pause gives them time to take their
  // places before a test connects.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

UnacceptingService::~UnacceptingService() {
  for (const int fd : queued_) close(fd);
  close(listener_);
}

// Lets the kernel repeat an unanswered connection request only once, so connecting to a full TCP
// queue times out within seconds. The setting holds for the whole network namespace and needs the
// right to write it.
void GiveUpUnansweredConnectionsSoon() {
  const int fd = open("/proc/sys/net/ipv4/tcp_syn_retries", O_WRONLY | O_CLOEXEC);
  if (fd < 0 || write(fd, "1", 1) != 1) {
    throw std::runtime_error(std::string("cannot set tcp_syn_retries: ") + std::strerror(errno));
  }
  close(fd);
}

}  // namespace ZrkTest
