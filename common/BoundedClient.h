#pragma once

#include <httplib.h>

#include <ctime>
#include <functional>

#include "AnswerMeter.h"
#include "MissingAnswer.h"

namespace AgentUnix::IPC {

// An HTTP client of the library for one exchange with the service, which reads the answer
// through a BoundedStream: the library's own parsing, never more than the bounds of an answer.
// Compressed answers are neither asked for nor decoded, so what the bounds count is what the
// library keeps.
class BoundedClient final : public httplib::ClientImpl {
 public:
  BoundedClient(const std::string& host, int port, std::time_t readTimeoutSeconds);

  // The bound the last answer broke, or AnswerBound::None.
  AnswerBound Breach() const { return breach_; }
  // How reading and writing the last exchange ended.
  const ReadingSeen& Seen() const { return seen_; }

 private:
  bool process_socket(const Socket& socket, std::function<bool(httplib::Stream& strm)> callback) override;

  AnswerBound breach_ = AnswerBound::None;
  ReadingSeen seen_;
};

}  // namespace AgentUnix::IPC
