#pragma once

#include <ctime>
#include <string>

// One HTTP exchange with the print agent service, on a connection of its own, read within the
// bounds of an answer (Constants::answerLineLimit, answerHeadLimit, answerHeaderLinesLimit,
// answerSizeLimit) and within a
// deadline for the whole exchange.
namespace AgentUnix::IPC {

struct ServiceRequest {
  const char* method = "GET";
  std::string target;
  std::string body;
  const char* contentType = nullptr;   // none sent when null
  std::time_t readTimeoutSeconds = 0;  // the longest wait for the next bytes of the answer
  std::time_t deadlineSeconds = 0;     // the longest the whole exchange may take
  // The body is read, within the bounds; otherwise reading stops once the head is in, and the
  // status stands as read, whatever the body would have been.
  bool readBody = false;
};

// How one exchange ended, with its cause kept as values for whoever tells it.
struct ExchangeResult {
  enum class Kind {
    Answered,      // an answer within the bounds: its status, and its body when read
    BeyondBounds,  // an answer came but broke a bound, or its head cannot be read; nothing of it is used
    NoAnswer,      // refused, silent past the timeout or the deadline, closed early, not HTTP, cut short
  };
  Kind kind = Kind::NoAnswer;
  int status = 0;
  std::string body;
  int errorCode = 0;  // the HTTP library's error code; 0 when it brought a response
  // For BeyondBounds, the bound it broke or the fault of its head ("answer line longer than 8192
  // bytes", "answer head with Content-Length values that differ"); for NoAnswer,
  // why none came ("refused the connection", "did not answer within 30 s").
  std::string cause;
};

// What went wrong with an exchange that ended BeyondBounds or with NoAnswer, in the
// administrator's terms: "the print agent service at 127.0.0.1:56564 refused the connection",
// "... sent an answer that cannot be read: answer line longer than 8192 bytes".
std::string DescribeFailure(const ExchangeResult& result);
// The same for an answer that came but cannot be read, for the reader's complaint.
std::string DescribeUnreadableAnswer(const std::string& complaint);

// With the service at Constants::serviceHttpUrl.
ExchangeResult Exchange(const ServiceRequest& request);
// With a service at another address (for tests of the exchange itself).
ExchangeResult Exchange(const ServiceRequest& request, const std::string& host, int port);

}  // namespace AgentUnix::IPC
