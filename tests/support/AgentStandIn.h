#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZrkTest {

// One request as the stand-in agent service received it.
struct ReceivedRequest {
  std::string method;
  std::string target;  // as it stood on the request line, query and escapes included
  std::string path;    // the decoded path, without the query
  std::multimap<std::string, std::string> headers;
  std::multimap<std::string, std::string> params;  // the query, decoded by the HTTP library
  std::string body;
  int remotePort = 0;  // the client's side of the connection; a new port means a new connection
  std::string Header(const std::string& name) const;
};

// How the stand-in answers requests for one path.
struct Answer {
  enum class Kind {
    Respond,   // status and body, after the delay
    Silent,    // no answer until the stand-in stops
    Close,     // the connection is closed without an answer
    RawBytes,  // these bytes are written as they are, then the connection is closed
  };
  Kind kind = Kind::Respond;
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::chrono::milliseconds delay{0};
  std::string raw;  // for RawBytes

  static Answer Status(int status, std::string body = "");
  static Answer Json(std::string body) { return Status(200, std::move(body)); }
  static Answer Silence();
  static Answer CloseConnection();
  static Answer Raw(std::string bytes);
};

// The print agent service as the tests need it: listens on 127.0.0.1:56564 (inside the
// test's private network namespace), records every request, and answers per path as the
// test has set it up. Paths without a set answer get status 200 with an empty body.
class AgentStandIn {
 public:
  explicit AgentStandIn(int port = 56564);
  // With its answers set before it listens, so that none of a client's requests, one that waited
  // for the service to come back above all, meets the answer it has without them.
  explicit AgentStandIn(const std::map<std::string, Answer>& answers, int port = 56564);
  ~AgentStandIn();
  AgentStandIn(const AgentStandIn&) = delete;
  AgentStandIn& operator=(const AgentStandIn&) = delete;

  void SetAnswer(const std::string& path, Answer answer);
  // Answers for the path in turn, one request each; the last one for every request after them.
  void SetAnswers(const std::string& path, std::vector<Answer> answers);
  // Called for each request before it is recorded and answered: Requests and WaitForRequests see
  // a request only once its hook has returned.
  void OnRequest(std::function<void(const ReceivedRequest&)> hook);
  std::vector<ReceivedRequest> Requests() const;
  std::vector<ReceivedRequest> RequestsTo(const std::string& path) const;
  // The index-th request to the path, counted from 0. When fewer came, the test fails with a
  // message and an empty request comes back, so the test goes on to its other checks.
  ReceivedRequest RequestTo(const std::string& path, std::size_t index = 0) const;
  // Waits until at least count requests to the path have arrived.
  bool WaitForRequests(const std::string& path, std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void Stop();

 private:
  AgentStandIn(int port, const std::map<std::string, Answer>& answers);
  void Handle(const httplib::Request& request, httplib::Response& response);
  Answer AnswerFor(const std::string& path);

  httplib::Server server_;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, std::vector<Answer>> answers_;  // by path, the ones not given yet
  std::vector<ReceivedRequest> requests_;
  std::function<void(const ReceivedRequest&)> hook_;
  bool stopping_ = false;
};

}  // namespace ZrkTest
