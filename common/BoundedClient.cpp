/*
 * Runs one library exchange over a BoundedStream, against a deadline that starts when the client
 * is built, not when the request is sent.
 */
#include "common/BoundedClient.h"

#include "common/BoundedStream.h"

namespace AgentUnix::IPC {

BoundedClient::BoundedClient(const std::string& host, int port, std::time_t readTimeoutSeconds,
                             std::time_t deadlineSeconds, AnswerReader::Part part)
    : httplib::ClientImpl(host, port),
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds)),
      part_(part) {
  // Connecting happens before the stream exists, so it needs its own limit; the time it takes
  // comes off what deadline_ leaves for the exchange.
  set_connection_timeout(deadlineSeconds, 0);
  set_read_timeout(readTimeoutSeconds, 0);
  set_decompress(false);
}

// The library hands every exchange its stream here; ours takes the place of its socket stream.
bool BoundedClient::process_socket(const Socket& socket, std::function<bool(httplib::Stream& strm)> callback) {
  BoundedStream stream(socket.sock, timeval{read_timeout_sec_, static_cast<suseconds_t>(read_timeout_usec_)},
                       timeval{write_timeout_sec_, static_cast<suseconds_t>(write_timeout_usec_)}, deadline_, part_);
  const bool done = callback(stream);
  // The stream ends with this call, so both are copied out even when the callback failed.
  fault_ = stream.Fault();
  trace_ = stream.Trace();
  return done;
}

}  // namespace AgentUnix::IPC
