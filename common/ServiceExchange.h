#pragma once

#include <ctime>
#include <string>

// One HTTP exchange with the print agent service, on a connection of its own, read within the
// bounds of an answer (Constants::answerLineLimit, answerHeadLimit, answerSizeLimit).
namespace AgentUnix::IPC {

struct ServiceRequest {
  const char* method = "GET";
  std::string target;
  std::string body;
  const char* contentType = nullptr;  // none sent when null
  std::time_t readTimeoutSeconds = 0;
  bool keepBody = false;  // otherwise the body is read and dropped as it comes
};

// How the exchange ended, with its cause kept as values for whoever reports it.
struct ServiceAnswer {
  enum class Kind {
    Readable,    // an answer within the bounds: status, and the body when kept
    Unreadable,  // an answer came but broke a bound; nothing of it is used
    Missing,     // no answer: refused, silent past the timeout, closed early, not HTTP, cut short
  };
  Kind kind = Kind::Missing;
  int status = 0;
  std::string body;
  int errorCode = 0;  // the HTTP library's error code; 0 when it brought a response
  // For Unreadable, what makes the answer unreadable ("answer line longer than 8192 bytes"); for
  // Missing, why none came ("refused the connection", "did not answer within 30 s").
  std::string cause;
};

// What went wrong with an exchange whose answer is Missing or Unreadable, in the administrator's
// terms: "the print agent service at 127.0.0.1:56564 refused the connection", "... sent an answer
// that cannot be read: answer line longer than 8192 bytes".
std::string DescribeFailure(const ServiceAnswer& answer);

// With the service at Constants::serviceHttpUrl.
ServiceAnswer Exchange(const ServiceRequest& request);
// With a service at another address (for tests of the exchange itself).
ServiceAnswer Exchange(const ServiceRequest& request, const std::string& host, int port);

}  // namespace AgentUnix::IPC
