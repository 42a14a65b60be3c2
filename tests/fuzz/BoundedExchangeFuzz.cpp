// Arbitrary bytes as the service's answer to one exchange, over a real connection, read through
// the bounded stream and its reader (IPC::Exchange). Input: the answer, where a byte 0xFF
// followed by a byte n stands for the byte before it repeated 64 n more times, so short inputs
// can make the long lines and heads that the bounds are about. No input may crash the reader,
// or let an exception escape; an answer is called beyond a bound only when it is longer than that
// bound (has more lines, for the count of header lines), never when it fits every bound; an answer
// that cannot be read otherwise names a fault of its head; and no body kept is larger than the
// whole-answer bound.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "FuzzCheck.h"

#include "common/AnswerFault.h"
#include "common/Constants.h"
#include "common/ServiceExchange.h"

namespace {

using AgentUnix::IPC::AnswerFault;
using AgentUnix::IPC::DescribeFault;
using AgentUnix::IPC::ExchangeResult;
using ZrkFuzz::Check;
namespace Constants = AgentUnix::Constants;

// An answer is never worth more than a bit beyond the largest bound.
constexpr std::size_t decodedCap = Constants::answerSizeLimit + 65536;

std::string Decoded(const std::uint8_t* data, std::size_t size) {
  std::string answer;
  for (std::size_t at = 0; at < size && answer.size() < decodedCap; ++at) {
    if (data[at] == 0xFF && at + 1 < size && !answer.empty()) {
      answer.append(std::size_t{64} * data[++at], answer.back());
    } else {
      answer += static_cast<char>(data[at]);
    }
  }
  return answer;
}

// A service on a port of its own on the loopback interface: for each connection it reads the
// request's head, writes the current answer and closes.
class AnswerServer {
 public:
  AnswerServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Check(false, "the answer server listens");
    }
    port_ = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }

  int Port() const { return port_; }
  void SetAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
  }

 private:
  void Serve() {
    for (;;) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ReadHead(fd);
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        answer = answer_;
      }
      for (std::size_t done = 0; done < answer.size();) {
        const ssize_t n = send(fd, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      shutdown(fd, SHUT_RDWR);
      close(fd);
    }
  }

  static void ReadHead(int fd) {
    std::string head;
    char block[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, 2000) <= 0) return;
      const ssize_t n = recv(fd, block, sizeof block, 0);
      if (n <= 0) return;
      head.append(block, static_cast<std::size_t>(n));
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
};

// The length an answer must pass to break the bound the cause names; 0 for a fault of its head.
std::size_t LimitOf(const std::string& cause) {
  if (cause == DescribeFault(AnswerFault::LineBound)) return Constants::answerLineLimit;
  if (cause == DescribeFault(AnswerFault::HeadBound)) return Constants::answerHeadLimit;
  // The status line and as many header lines, each at least a line feed, then one byte more.
  if (cause == DescribeFault(AnswerFault::HeaderLinesBound)) return Constants::answerHeaderLinesLimit + 1;
  if (cause == DescribeFault(AnswerFault::SizeBound)) return Constants::answerSizeLimit;
  const bool headFault = cause == DescribeFault(AnswerFault::NoHeaderLine) ||
                         cause == DescribeFault(AnswerFault::LengthNotANumber) ||
                         cause == DescribeFault(AnswerFault::LengthsDiffer);
  Check(headFault, "an unreadable answer names a bound or a fault of its head", [&] { return cause; });
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static AnswerServer server;
  const std::string answer = Decoded(data, size);
  server.SetAnswer(answer);

  AgentUnix::IPC::ServiceRequest request;
  request.target = "/api/v1/CupsJob";
  request.readTimeoutSeconds = 5;
  request.readBody = true;
  request.deadlineSeconds = 10;
  ExchangeResult outcome;
  try {
    outcome = AgentUnix::IPC::Exchange(request, "127.0.0.1", server.Port());
  } catch (const std::exception& escaped) {
    Check(false, "no exception escapes", [&] { return std::string(escaped.what()); });
  }

  const auto show = [&] { return "answer of " + std::to_string(answer.size()) + " bytes: " + answer.substr(0, 300); };
  const std::size_t limit = outcome.kind == ExchangeResult::Kind::BeyondBounds ? LimitOf(outcome.cause) : 0;
  if (limit > 0) {
    Check(answer.size() > limit, "only an answer longer than a bound is beyond it", show);
  }
  const bool fitsEveryBound =
      answer.size() <= Constants::answerLineLimit &&
      static_cast<std::size_t>(std::count(answer.begin(), answer.end(), '\n')) <= Constants::answerHeaderLinesLimit;
  if (fitsEveryBound) {
    Check(limit == 0, "an answer that fits every bound is no breach", show);
  }
  if (outcome.kind == ExchangeResult::Kind::Answered) {
    Check(outcome.body.size() <= Constants::answerSizeLimit, "no body beyond the whole-answer bound", show);
    Check(answer.compare(0, 7, "HTTP/1.") == 0, "only an HTTP answer is read", show);
  }
  return 0;
}
