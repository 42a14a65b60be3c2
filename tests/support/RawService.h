#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZrkTest {

// A socket file in the place of a TCP port, for a stand-in of the CUPS scheduler
// (/run/cups/cups.sock).
struct UnixSocket {
  std::string path;
};

// A service on 127.0.0.1:56564 that speaks no HTTP of its own: it takes the connections one
// after another and does to each what the script says, so a test can make the service
// misbehave below the level of an HTTP server (close before reading the request, for one).
// Once the script has run out it stops listening, and later connections are refused.
class RawService {
 public:
  struct Action {
    bool closeAtOnce = false;                // close the connection as soon as it is accepted, reading nothing
    std::string reply;                       // otherwise: read the whole request, write these bytes, close
    std::string repeated;                    // after the reply: these bytes again and again, until the client
                                             // goes away or endlessCap bytes went out
    std::chrono::milliseconds dripEvery{0};  // if set: the repeated bytes one at a time, this far apart
    bool dripOnce = false;                   // with dripEvery: the repeated bytes once, then the close
    bool reset = false;                      // the connection is reset at the end rather than closed
  };
  static Action CloseAtOnce() { return {true, {}, {}, {}}; }
  // The whole request read, then the connection reset: the client's next read fails.
  static Action Reset() { return {false, {}, {}, {}, false, true}; }
  static Action Reply(std::string bytes) { return {false, std::move(bytes), {}, {}}; }
  static Action Endless(std::string head, std::string repeated) {
    return {false, std::move(head), std::move(repeated), {}};
  }
  // The head at once, then one byte of the repeated text after another, each after the wait, for
  // as long as the client stays.
  static Action Dripping(std::string head, std::string repeated, std::chrono::milliseconds every) {
    return {false, std::move(head), std::move(repeated), every};
  }
  // The whole answer one byte after another, each after the wait, then the close.
  static Action Trickling(std::string answer, std::chrono::milliseconds every) {
    return {false, {}, std::move(answer), every, true};
  }
  // An endless answer stops here all the same, so no run of a test can go on for ever.
  static constexpr std::size_t endlessCap = std::size_t{1} << 30;

  // The hook sees each connection before it is acted on: its number from 0 and the request
  // as read (empty for a connection closed at once).
  using Hook = std::function<void(std::size_t connection, const std::string& request)>;

  explicit RawService(std::vector<Action> script, Hook hook = nullptr, int port = 56564);
  RawService(std::vector<Action> script, const UnixSocket& socket);
  ~RawService();
  RawService(const RawService&) = delete;
  RawService& operator=(const RawService&) = delete;

  // The requests read so far, in order; a connection closed at once adds an empty one.
  std::vector<std::string> Requests() const;

 private:
  void Serve(std::vector<Action> script);
  int Accept();
  void SendRepeated(int fd, const std::string& bytes);
  void Drip(int fd, const std::string& bytes, std::chrono::milliseconds every, bool once);

  int listener_ = -1;
  Hook hook_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A service on 127.0.0.1:56564 that listens and never accepts: its queue of connections is full
// from the start, so a client's connection attempt waits until the kernel gives it up.
class UnacceptingService {
 public:
  explicit UnacceptingService(int port = 56564);
  explicit UnacceptingService(const UnixSocket& socket);
  ~UnacceptingService();
  UnacceptingService(const UnacceptingService&) = delete;
  UnacceptingService& operator=(const UnacceptingService&) = delete;

 private:
  void FillQueue(const sockaddr_storage& address, socklen_t length);

  int listener_ = -1;
  std::vector<int> queued_;
};

// Makes the kernel of the test's network namespace give up an unanswered connection attempt
// after about 3 s (one retry) instead of about two minutes.
void GiveUpUnansweredConnectionsSoon();

}  // namespace ZrkTest
