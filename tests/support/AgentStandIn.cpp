/*
 * Runs an HTTP server on the loopback address that stands in for the agent's service: it records
 * the requests it gets and replies with answers scripted by path. Handle takes a request through
 * the hook, the record, the choice of an answer and its delay, then replies or breaks the
 * connection. Tests script and read from their own threads, so answers, requests and hook are
 * shared under one mutex. One condition variable wakes both tests waiting for requests and answers
 * being held back. The constructor returns once the server runs, and Stop releases held answers
 * before it joins the thread.
 */
#include "AgentStandIn.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "Sockets.h"

namespace ZrkTest {
namespace {

int PortOf(const sockaddr_in& address) { return ntohs(address.sin_port); }

// The library hands a handler no socket; find the connection by its two port numbers, so the
// stand-in can misbehave on it (close it unanswered, write bytes that are not HTTP).
int FindConnection(const httplib::Request& request) {
  // Starts past the three standard streams. A connection whose descriptor is 4096 or higher is not
  // found.
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    // Both calls fail on descriptors that are not sockets, and getpeername also on the listening
    // socket. The lengths are set afresh in each round because the calls overwrite them.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || local.sin_family != AF_INET) {
      continue;
    }
    // The order of the ports matters when the client lives in the same process: with the server on
    // 8080 and the client on 50000, the server's end is 8080 to 50000, the client's the reverse.
    if (PortOf(local) == request.local_port && PortOf(peer) == request.remote_port) {
      return fd;
    }
  }
  return -1;
}

}  // namespace

std::string ReceivedRequest::Header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

Answer Answer::Status(int status, std::string body) {
  Answer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

Answer Answer::Silence() {
  Answer answer;
  answer.kind = Kind::Silent;
  return answer;
}

Answer Answer::CloseConnection() {
  Answer answer;
  answer.kind = Kind::Close;
  return answer;
}

Answer Answer::Raw(std::string bytes) {
  Answer answer;
  answer.kind = Kind::RawBytes;
  answer.raw = std::move(bytes);
  return answer;
}

AgentStandIn::AgentStandIn(const std::map<std::string, Answer>& answers, int port) : AgentStandIn(port, answers) {}

AgentStandIn::AgentStandIn(int port) : AgentStandIn(port, {}) {}

AgentStandIn::AgentStandIn(int port, const std::map<std::string, Answer>& answers) {
  for (const auto& [path, answer] : answers) answers_[path].push_back(answer);
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response);
  };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.Put(".*", handler);
  server_.Delete(".*", handler);
  // Binding happens here and not in the thread, so a port in use throws to whoever constructs the
  // object, before a thread exists that would need joining.
  if (!server_.bind_to_port("127.0.0.1", port)) {
    throw std::runtime_error("the stand-in agent service cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

AgentStandIn::~AgentStandIn() { Stop(); }

void AgentStandIn::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the server is stopped: the server waits for its running handlers, and one holding
    // a silent answer would otherwise keep the join below waiting for up to 24 hours.
    stopping_ = true;
    changed_.notify_all();
  }
  server_.stop();
  // A second call, such as the destructor's after an explicit Stop, finds nothing left to join.
  if (thread_.joinable()) {
    thread_.join();
  }
}

void AgentStandIn::SetAnswer(const std::string& path, Answer answer) { SetAnswers(path, {std::move(answer)}); }

void AgentStandIn::SetAnswers(const std::string& path, std::vector<Answer> answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[path] = std::move(answers);
}

void AgentStandIn::OnRequest(std::function<void(const ReceivedRequest&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

Answer AgentStandIn::AnswerFor(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = answers_.find(path);
  if (found == answers_.end() || found->second.empty()) return Answer::Status(200);
  std::vector<Answer>& waiting = found->second;
  Answer answer = waiting.front();
  // Answers are used up in order, but the last one stays. With 503 and 200 scripted, the first
  // request gets 503, the second and all later ones 200.
  if (waiting.size() > 1) waiting.erase(waiting.begin());
  return answer;
}

std::vector<ReceivedRequest> AgentStandIn::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<ReceivedRequest> AgentStandIn::RequestsTo(const std::string& path) const {
  std::vector<ReceivedRequest> matching;
  // Requests returns a copy, so moving elements out of it leaves the record intact.
  for (auto& request : Requests()) {
    if (request.path == path) matching.push_back(std::move(request));
  }
  return matching;
}

ReceivedRequest AgentStandIn::RequestTo(const std::string& path, std::size_t index) const {
  const std::vector<ReceivedRequest> matching = RequestsTo(path);
  if (index >= matching.size()) {
    // Fails the test without ending it, and the caller goes on with an empty request.
    ADD_FAILURE() << "request " << index << " to " << path << " never came: " << matching.size() << " did";
    return {};
  }
  return matching[index];
}

bool AgentStandIn::WaitForRequests(const std::string& path, std::size_t count,
                                   std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    // Counts from the start of the record, not from this call, so requests that came earlier count
    // too.
    std::size_t seen = 0;
    for (const auto& request : requests_) seen += request.path == path ? 1 : 0;
    return seen >= count;
  });
}

void AgentStandIn::Handle(const httplib::Request& request, httplib::Response& response) {
  ReceivedRequest received;
  received.method = request.method;
  received.target = request.target;
  received.path = request.path;
  received.body = request.body;
  received.remotePort = request.remote_port;
  received.params.insert(request.params.begin(), request.params.end());
  for (const auto& [name, value] : request.headers) {
    // These four are added by the HTTP library itself and were not sent by the client.
    if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
      received.headers.emplace(name, value);
    }
  }
  // The hook runs first: whoever waits for the request sees it only once the hook is done with it,
  // so a test that goes on then cannot pull what the hook uses (a running program) from under it.
  std::function<void(const ReceivedRequest&)> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied so that it runs without the lock: the hook may then call SetAnswer or Requests
    // without a deadlock, and an answer it sets already holds for this request.
    hook = hook_;
  }
  if (hook) hook(received);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(received);
    changed_.notify_all();
  }

  const Answer answer = AnswerFor(request.path);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto wait = answer.kind == Answer::Kind::Silent ? std::chrono::hours(24) : answer.delay;
    // The lock is released during the wait, so other requests go on. Each recorded request wakes
    // this wait as well, but only stopping_ ends it early.
    changed_.wait_for(lock, wait, [this] { return stopping_; });
  }
  switch (answer.kind) {
    case Answer::Kind::Respond:
    case Answer::Kind::Silent:
      response.status = answer.status;
      response.set_content(answer.body, answer.contentType.c_str());
      return;
    case Answer::Kind::RawBytes:
    case Answer::Kind::Close: {
      const int fd = FindConnection(request);
      if (fd >= 0) {
        SendAll(fd, answer.raw);
        // Shut down, not closed: the descriptor belongs to the library, which closes it later.
        shutdown(fd, SHUT_RDWR);
      }
      // Reaches the client only if the connection was not found above.
      response.status = 500;
      return;
    }
  }
}

}  // namespace ZrkTest
