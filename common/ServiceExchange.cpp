#include "ServiceExchange.h"

#include <fmt/format.h>
#include <httplib.h>

#include "BoundedClient.h"
#include "Constants.h"
#include "MissingAnswer.h"

namespace AgentUnix::IPC {
namespace {

struct ServiceAddress {
  std::string host;
  int port = 80;
};

// Constants::serviceHttpUrl is "http://HOST:PORT".
ServiceAddress AddressOf(const std::string& url) {
  const std::size_t hostStart = url.find("://") == std::string::npos ? 0 : url.find("://") + 3;
  const std::size_t colon = url.rfind(':');
  if (colon == std::string::npos || colon < hostStart) {
    return {url.substr(hostStart), 80};
  }
  return {url.substr(hostStart, colon - hostStart), std::stoi(url.substr(colon + 1))};
}

httplib::Request LibraryRequest(const ServiceRequest& request) {
  httplib::Request prepared;
  prepared.method = request.method;
  prepared.path = request.target;
  prepared.body = request.body;
  // Said outright, so no version of the library asks for a compressed answer.
  prepared.headers.emplace("Accept-Encoding", "identity");
  if (request.contentType != nullptr) {
    prepared.headers.emplace("Content-Type", request.contentType);
  }
  if (!request.keepBody) {
    prepared.content_receiver = [](const char*, std::size_t, std::uint64_t, std::uint64_t) { return true; };
  }
  return prepared;
}

}  // namespace

ServiceAnswer Exchange(const ServiceRequest& request) {
  const ServiceAddress address = AddressOf(Constants::serviceHttpUrl);
  return Exchange(request, address.host, address.port);
}

ServiceAnswer Exchange(const ServiceRequest& request, const std::string& host, int port) {
  BoundedClient client(host, port, request.readTimeoutSeconds);
  httplib::Result result = client.send(LibraryRequest(request));

  ServiceAnswer answer;
  answer.errorCode = static_cast<int>(result.error());
  if (client.Breach() != AnswerBound::None) {
    answer.kind = ServiceAnswer::Kind::Unreadable;
    answer.cause = DescribeBound(client.Breach());
  } else if (!result) {
    answer.kind = ServiceAnswer::Kind::Missing;
    answer.cause = DescribeMissingAnswer(answer.errorCode, client.Seen(), request.readTimeoutSeconds);
  } else {
    answer.kind = ServiceAnswer::Kind::Readable;
    answer.status = result->status;
    answer.body = std::move(result->body);
  }
  return answer;
}

std::string DescribeFailure(const ServiceAnswer& answer) {
  if (answer.kind == ServiceAnswer::Kind::Unreadable) {
    return fmt::format("the print agent service at {} sent an answer that cannot be read: {}", Constants::serviceAddress,
                       answer.cause);
  }
  return fmt::format("the print agent service at {} {}", Constants::serviceAddress, answer.cause);
}

}  // namespace AgentUnix::IPC
