#include "common/ServiceExchange.h"

#include <fmt/format.h>
#include <httplib.h>

#include "common/BoundedClient.h"
#include "common/Constants.h"
#include "common/NoAnswerCause.h"

namespace AgentUnix::IPC {
namespace {

struct HostAndPort {
  std::string host;
  int port = 80;
};

// Constants::serviceHttpUrl is "http://HOST:PORT".
HostAndPort AddressOf(const std::string& url) {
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

std::string ServiceAddress() {
  const HostAndPort address = AddressOf(Constants::serviceHttpUrl);
  return fmt::format("{}:{}", address.host, address.port);
}

ExchangeResult Exchange(const ServiceRequest& request) {
  const HostAndPort address = AddressOf(Constants::serviceHttpUrl);
  return Exchange(request, address.host, address.port);
}

ExchangeResult Exchange(const ServiceRequest& request, const std::string& host, int port) {
  BoundedClient client(host, port, request.readTimeoutSeconds);
  httplib::Result response = client.send(LibraryRequest(request));

  ExchangeResult result;
  result.errorCode = static_cast<int>(response.error());
  if (client.Breach() != AnswerMeter::Bound::None) {
    result.kind = ExchangeResult::Kind::BeyondBounds;
    result.cause = DescribeBound(client.Breach());
  } else if (!response) {
    result.kind = ExchangeResult::Kind::NoAnswer;
    result.cause = DescribeNoAnswer(result.errorCode, client.Seen(), request.readTimeoutSeconds);
  } else {
    result.kind = ExchangeResult::Kind::Answered;
    result.status = response->status;
    result.body = std::move(response->body);
  }
  return result;
}

std::string DescribeFailure(const ExchangeResult& result) {
  if (result.kind == ExchangeResult::Kind::BeyondBounds) {
    return DescribeUnreadableAnswer(result.cause);
  }
  return fmt::format("the print agent service at {} {}", ServiceAddress(), result.cause);
}

std::string DescribeUnreadableAnswer(const std::string& complaint) {
  return fmt::format("the print agent service at {} sent an answer that cannot be read: {}", ServiceAddress(),
                     complaint);
}

}  // namespace AgentUnix::IPC
