#pragma once

#include <httplib.h>

#include <array>
#include <chrono>
#include <ctime>

#include "common/AnswerMeter.h"
#include "common/NoAnswerCause.h"

namespace AgentUnix::IPC {

// The connection to the service as the HTTP library reads and writes it: each read waits for
// data at most the read timeout and each write at most the write timeout, as the library's own
// socket stream does, and none waits past the exchange's deadline; no byte of the answer beyond
// its bounds (AnswerMeter) reaches the library: such a read fails, and the broken bound is kept
// for the caller.
class BoundedStream final : public httplib::Stream {
 public:
  BoundedStream(socket_t socket, timeval readTimeout, timeval writeTimeout,
                std::chrono::steady_clock::time_point deadline)
      : socket_(socket), readTimeout_(readTimeout), writeTimeout_(writeTimeout), deadline_(deadline) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

  AnswerMeter::Bound Breach() const { return meter_.Breach(); }
  // How reading and writing ended, for telling why no answer came.
  const ReadingSeen& Seen() const { return seen_; }

 private:
  // Waits for the next bytes and takes them into the buffer; the count, 0 at the end of the
  // answer, -1 when the wait timed out or the connection failed.
  ssize_t Fill();
  // Whether the socket is ready for the events within the timeout and before the deadline; when
  // it is not, why the wait ended.
  bool WaitFor(short events, timeval timeout, ReadingSeen::End& ended) const;

  socket_t socket_;
  timeval readTimeout_;
  timeval writeTimeout_;
  std::chrono::steady_clock::time_point deadline_;
  // The library reads the head byte by byte: take it from the socket in blocks.
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  AnswerMeter meter_;
  ReadingSeen seen_;
};

}  // namespace AgentUnix::IPC
