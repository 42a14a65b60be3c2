#include "common/NoAnswerCause.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <cstring>

namespace AgentUnix::IPC {
namespace {

// On the loopback interface a connection nobody takes is refused at once; one that fails only
// after a while was never accepted (a listener whose queue is full, a packet filter that drops it).
constexpr auto refusedAtOnce = std::chrono::seconds(1);

// Whatever came does not begin as an HTTP answer does ("HTTP/1.1 200 OK").
bool NotHttp(const ConnectionTrace& connection) {
  const std::string http = "HTTP/";
  const std::size_t compared = std::min(connection.start.size(), http.size());
  return connection.bytes > 0 && connection.start.compare(0, compared, http, 0, compared) != 0;
}

std::string DescribeFailedConnection(const ExchangeTrace& exchange) {
  if (exchange.took < refusedAtOnce) {
    return "refused the connection";
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(exchange.took).count();
  return fmt::format("did not accept the connection within {} s", seconds);
}

// The library gives up with a read error, and the reads tell why.
std::string DescribeFailedRead(const ExchangeTrace& exchange) {
  const ConnectionTrace& connection = exchange.connection;
  if (NotHttp(connection)) {
    return "sent an answer that is not HTTP";
  }
  const bool answering = connection.bytes > 0;
  switch (connection.end) {
    case ConnectionTrace::End::TimedOut:
      return answering ? fmt::format("did not finish its answer within {} s", exchange.readTimeoutSeconds)
                       : fmt::format("did not answer within {} s", exchange.readTimeoutSeconds);
    case ConnectionTrace::End::DeadlinePassed:
      return answering ? fmt::format("did not finish its answer within {} s", exchange.deadlineSeconds)
                       : fmt::format("did not answer within {} s", exchange.deadlineSeconds);
    case ConnectionTrace::End::Closed:
      return answering ? "closed the connection in the middle of its answer"
                       : "closed the connection without answering";
    case ConnectionTrace::End::Failed:
      return fmt::format("broke off the connection: {}", std::strerror(connection.error));
    case ConnectionTrace::End::None:
      break;
  }
  // The answer began as HTTP does, and the library could not read the rest of it.
  return answering ? "sent an HTTP answer that cannot be parsed" : "gave no answer";
}

}  // namespace

std::string DescribeNoAnswer(const ExchangeTrace& exchange) {
  const ConnectionTrace& connection = exchange.connection;
  switch (static_cast<httplib::Error>(exchange.libraryError)) {
    case httplib::Error::Connection:
      return DescribeFailedConnection(exchange);
    case httplib::Error::ConnectionTimeout:
      return fmt::format("did not accept the connection within {} s", exchange.deadlineSeconds);
    case httplib::Error::Write:
      return connection.end == ConnectionTrace::End::Failed
                 ? fmt::format("broke off the connection before it took the request: {}",
                               std::strerror(connection.error))
                 : "did not take the request in time";
    case httplib::Error::Read:
      return DescribeFailedRead(exchange);
    default:
      break;
  }
  return fmt::format("could not be asked: {}", httplib::to_string(static_cast<httplib::Error>(exchange.libraryError)));
}

}  // namespace AgentUnix::IPC
