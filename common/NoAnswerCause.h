#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace AgentUnix::IPC {

// What the connection showed while the answer was read, as far as the HTTP library's error code
// does not tell it: how the last read ended and how much of an answer had come by then.
struct ReadingSeen {
  enum class End {
    None,      // no read failed: the library gave up on what it read, or never read
    TimedOut,  // no byte came within the read timeout
    Closed,    // the service closed the connection
    Failed,    // the connection failed (errno in error)
  };
  End end = End::None;
  int error = 0;
  std::size_t bytes = 0;  // of the answer, received before reading ended
  std::string start;      // its first bytes, enough to tell an HTTP status line
};

// Why no answer came, in plain words that follow "the print agent service at ADDRESS":
// "refused the connection", "did not answer within 30 s", "closed the connection in the middle of
// its answer", ... libraryError is the HTTP library's error code of the exchange.
std::string DescribeNoAnswer(int libraryError, const ReadingSeen& seen, std::time_t readTimeoutSeconds);

}  // namespace AgentUnix::IPC
