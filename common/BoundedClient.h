#pragma once

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <functional>

#include "common/AnswerMeter.h"
#include "common/NoAnswerCause.h"

namespace AgentUnix::IPC {

// An HTTP client of the library for one exchange with the service, which reads the answer
// through a BoundedStream: the library's own parsing, never more than the bounds of an answer.
// Compressed answers are neither asked for nor decoded, so what the bounds count is what the
// library keeps.
class BoundedClient final : public httplib::ClientImpl {
 public:
  // Connecting, sending and reading together end at the deadline, counted from here.
  BoundedClient(const std::string& host, int port, std::time_t readTimeoutSeconds, std::time_t deadlineSeconds);

  // The bound the last answer broke, or AnswerMeter::Bound::None.
  AnswerMeter::Bound Breach() const { return breach_; }
  // How reading and writing the last exchange ended.
  const ReadingSeen& Seen() const { return seen_; }

 private:
  // The library's own hook, private and virtual in httplib::ClientImpl, through which every
  // exchange reaches its connection: checked with cpp-httplib 0.11.4 (Debian 12) and 0.18.7
  // (Debian 13). Should a later version change the hook's signature, this no longer builds
  // (override); should it stop calling the hook, the bounds would silently no longer apply, which
  // the answer-meter cases of zrk-service-client-test and the service fault matrix then show.
  bool process_socket(const Socket& socket, std::function<bool(httplib::Stream& strm)> callback) override;

  std::chrono::steady_clock::time_point deadline_;
  AnswerMeter::Bound breach_ = AnswerMeter::Bound::None;
  ReadingSeen seen_;
};

}  // namespace AgentUnix::IPC
