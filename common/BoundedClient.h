#pragma once

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <functional>

#include "common/AnswerReader.h"
#include "common/NoAnswerCause.h"

namespace AgentUnix::IPC {

// An HTTP client of the library for one exchange with the service, on a BoundedStream: the
// library writes the request, and reads only the plain answer that the stream's AnswerReader
// made of the service's, within the bounds of an answer, so no version of the library parses the
// service's own bytes. Compressed answers are neither asked for nor decoded.
class BoundedClient final : public httplib::ClientImpl {
 public:
  // Connecting, sending and reading together end at the deadline, counted from here; the part
  // of the answer that is read.
  BoundedClient(const std::string& host, int port, std::time_t readTimeoutSeconds, std::time_t deadlineSeconds,
                AnswerReader::Part part);

  // Why the last answer cannot be read (a bound it broke, a fault of its head), or None.
  AnswerFault Fault() const { return fault_; }
  // How reading and writing the last exchange ended.
  const ConnectionTrace& Trace() const { return trace_; }

 private:
  // The library's own hook, private and virtual in httplib::ClientImpl, through which every
  // exchange reaches its connection: checked with cpp-httplib 0.11.4 (Debian 12) and 0.18.7
  // (Debian 13). Should a later version change the hook's signature, this no longer builds
  // (override); should it stop calling the hook, the bounds would silently no longer apply, which
  // the answer cases of zrk-service-client-test and the service fault matrix then show.
  bool process_socket(const Socket& socket, std::function<bool(httplib::Stream& strm)> callback) override;

  std::chrono::steady_clock::time_point deadline_;
  AnswerReader::Part part_;
  AnswerFault fault_ = AnswerFault::None;
  ConnectionTrace trace_;
};

}  // namespace AgentUnix::IPC
