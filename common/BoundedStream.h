#pragma once

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <string>

#include "common/AnswerReader.h"
#include "common/NoAnswerCause.h"

namespace AgentUnix::IPC {

// The connection to the service as the HTTP library reads and writes it. The library writes its
// request as it is; each write waits at most the write timeout. The answer is read by an
// AnswerReader, not by the library: at the library's first read the whole answer is taken from
// the connection (as far as it is read), each wait for its next bytes at most the read timeout,
// and the library is then handed the plain answer the reader made of it. No wait goes past the
// exchange's deadline. An answer that cannot be had fails the library's read; why is kept for
// the caller.
class BoundedStream final : public httplib::Stream {
 public:
  BoundedStream(socket_t socket, timeval readTimeout, timeval writeTimeout,
                std::chrono::steady_clock::time_point deadline, AnswerReader::Part part)
      : socket_(socket), readTimeout_(readTimeout), writeTimeout_(writeTimeout), deadline_(deadline), reader_(part) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

  // Why the answer that came cannot be read (a bound it broke, a fault of its head), or None.
  AnswerFault Fault() const { return reader_.Fault(); }
  // How reading and writing ended, for telling why no answer came.
  const ConnectionTrace& Trace() const { return trace_; }

 private:
  // Takes the answer from the connection until the reader has it or gives up: whether it has it.
  bool ReadAnswer();
  // Waits for the next bytes and takes them into the block; the count, 0 at the close of the
  // connection, -1 when the wait timed out or the connection failed.
  ssize_t Receive(char* block, std::size_t size);
  // Whether the socket is ready for the events within the timeout and before the deadline; when
  // it is not, why the wait ended.
  bool WaitFor(short events, timeval timeout, ConnectionTrace::End& ended) const;

  enum class Answer { Unread, Read, Failed };

  socket_t socket_;
  timeval readTimeout_;
  timeval writeTimeout_;
  std::chrono::steady_clock::time_point deadline_;
  AnswerReader reader_;
  Answer answer_ = Answer::Unread;
  std::string plain_;       // the answer as the library reads it
  std::size_t handed_ = 0;  // how much of it the library has read
  ConnectionTrace trace_;
};

}  // namespace AgentUnix::IPC
