#include "common/NoAnswerCause.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <cstring>

namespace AgentUnix::IPC {
namespace {

// Whatever came does not begin as an HTTP answer does ("HTTP/1.1 200 OK").
bool NotHttp(const ReadingSeen& seen) {
  const std::string http = "HTTP/";
  const std::size_t compared = std::min(seen.start.size(), http.size());
  return seen.bytes > 0 && seen.start.compare(0, compared, http, 0, compared) != 0;
}

// The library gives up with a read error, and the reads tell why.
std::string DescribeFailedRead(const ReadingSeen& seen, std::time_t readTimeoutSeconds) {
  if (NotHttp(seen)) {
    return "sent an answer that is not HTTP";
  }
  const bool answering = seen.bytes > 0;
  switch (seen.end) {
    case ReadingSeen::End::TimedOut:
      return answering ? fmt::format("did not finish its answer within {} s", readTimeoutSeconds)
                       : fmt::format("did not answer within {} s", readTimeoutSeconds);
    case ReadingSeen::End::Closed:
      return answering ? "closed the connection in the middle of its answer"
                       : "closed the connection without answering";
    case ReadingSeen::End::Failed:
      return fmt::format("broke off the connection: {}", std::strerror(seen.error));
    case ReadingSeen::End::None:
      break;
  }
  return answering ? "sent an answer that is not HTTP" : "gave no answer";
}

}  // namespace

std::string DescribeNoAnswer(int libraryError, const ReadingSeen& seen, std::time_t readTimeoutSeconds) {
  switch (static_cast<httplib::Error>(libraryError)) {
    case httplib::Error::Connection:
      // On the loopback interface a connection that cannot be made is one nobody accepts.
      return "refused the connection";
    case httplib::Error::ConnectionTimeout:
      return "did not accept the connection in time";
    case httplib::Error::Write:
      return seen.end == ReadingSeen::End::Failed
                 ? fmt::format("broke off the connection before it took the request: {}", std::strerror(seen.error))
                 : "did not take the request in time";
    case httplib::Error::Read:
      return DescribeFailedRead(seen, readTimeoutSeconds);
    default:
      break;
  }
  return fmt::format("could not be asked: {}", httplib::to_string(static_cast<httplib::Error>(libraryError)));
}

}  // namespace AgentUnix::IPC
