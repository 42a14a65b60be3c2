#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <string>

namespace AgentUnix::IPC {

// What the connection showed of one exchange, as far as the HTTP library's error code does not
// tell it: how its last read or write ended, and how much of an answer had come by then.
struct ConnectionTrace {
  enum class End {
    None,            // no read or write failed: the library gave up on what it read, or never read
    TimedOut,        // no byte came within the read timeout
    DeadlinePassed,  // the exchange's deadline passed while it waited
    Closed,          // the service closed the connection
    Failed,          // the connection failed (errno in error)
  };
  End end = End::None;
  int error = 0;
  std::size_t bytes = 0;  // of the answer, received before reading ended
  std::string start;      // its first bytes, enough to tell an HTTP status line
};

// The exchange as far as it went: the library's error, what the connection showed, and its times.
struct ExchangeTrace {
  int libraryError = 0;  // the HTTP library's error code
  ConnectionTrace connection;
  std::time_t readTimeoutSeconds = 0;
  std::time_t deadlineSeconds = 0;
  std::chrono::steady_clock::duration took{};  // from the start of connecting to the end
};

// Why no answer came, in plain words that follow "the print agent service at ADDRESS":
// "refused the connection", "did not answer within 30 s", "closed the connection in the middle of
// its answer", ...
std::string DescribeNoAnswer(const ExchangeTrace& exchange);

}  // namespace AgentUnix::IPC
