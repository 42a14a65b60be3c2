#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "AgentStandIn.h"
#include "Process.h"

namespace ZrkTest {

// What the stand-in saw of each request of a running program: when it came, and whether the
// program's log already held the request's line by then. The stand-in answers, and counts the
// request as received, only after its hook returns: a line written after the exchange can never be
// seen here, and a test that waits for the request finds the look at the program's log over.
class RequestWatch {
 public:
  struct Seen {
    std::string path;
    std::chrono::steady_clock::time_point at;
    bool lineLoggedBefore = false;
  };

  // requestLine gives the log line expected before a request to a path ("" for none).
  RequestWatch(AgentStandIn& service, std::string (*requestLine)(const std::string& path, pid_t pid))
      : requestLine_(requestLine) {
    service.OnRequest([this](const ReceivedRequest& request) { Note(request); });
  }

  // The program whose log is looked at; requests that come before wait for it.
  void Watch(Child& child) {
    std::lock_guard<std::mutex> lock(mutex_);
    child_ = &child;
    changed_.notify_all();
  }

  std::vector<Seen> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  void Note(const ReceivedRequest& request) {
    Seen seen{request.path, std::chrono::steady_clock::now(), false};
    Child* child = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, std::chrono::seconds(10), [this] { return child_ != nullptr; });
      child = child_;
    }
    if (child != nullptr) {
      // The line went out before the request; only the test's reader of the log may lag.
      seen.lineLoggedBefore = child->WaitForErrors(requestLine_(request.path, child->Pid()), std::chrono::seconds(5));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(seen);
  }

  std::string (*requestLine_)(const std::string& path, pid_t pid);
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Child* child_ = nullptr;
  std::vector<Seen> seen_;
};

}  // namespace ZrkTest
