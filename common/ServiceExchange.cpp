/*
 * Turns a ServiceRequest into a library request, sends it through a BoundedClient made for that
 * one call, and sorts the outcome into an ExchangeResult. The client's fault, the status taken
 * from the head and the library's own response are consulted in that order. The Describe functions
 * then put a result's cause into a sentence for the administrator.
 */
#include "common/ServiceExchange.h"

#include <fmt/format.h>
#include <httplib.h>

#include <chrono>
#include <optional>

#include "common/BoundedClient.h"
#include "common/Constants.h"
#include "common/NoAnswerCause.h"
#include "common/ServiceAddress.h"

namespace AgentUnix::IPC {
namespace {

// For a request that reads no body, statusOfHead takes the status once the answer's head is in.
httplib::Request LibraryRequest(const ServiceRequest& request, std::optional<int>& statusOfHead) {
  httplib::Request prepared;
  prepared.method = request.method;
  prepared.path = request.target;
  prepared.body = request.body;
  // Said outright, so no version of the library asks for a compressed answer.
  prepared.headers.emplace("Accept-Encoding", "identity");
  if (request.contentType != nullptr) {
    prepared.headers.emplace("Content-Type", request.contentType);
  }
  if (!request.readBody) {
    // The library calls this once the head is in, before the body; false ends the exchange there.
    prepared.response_handler = [&statusOfHead](const httplib::Response& response) {
      statusOfHead = response.status;
      return false;
    };
  }
  return prepared;
}

}  // namespace

ExchangeResult Exchange(const ServiceRequest& request) {
  const ServiceAddress::HostAndPort address = ServiceAddress::Configured();
  return Exchange(request, address.host, address.port);
}

ExchangeResult Exchange(const ServiceRequest& request, const std::string& host, int port) {
  const auto start = std::chrono::steady_clock::now();
  const AnswerReader::Part part = request.readBody ? AnswerReader::Part::Whole : AnswerReader::Part::Head;
  BoundedClient client(host, port, request.readTimeoutSeconds, request.deadlineSeconds, part);
  // Declared before the send because the request's handler writes to it by reference.
  std::optional<int> statusOfHead;
  httplib::Result response = client.send(LibraryRequest(request, statusOfHead));
  // Lets DescribeNoAnswer tell a connection refused at once from one that failed only after a
  // wait.
  const auto took = std::chrono::steady_clock::now() - start;

  ExchangeResult result;
  result.errorCode = static_cast<int>(response.error());
  // The fault goes first, so an answer that broke a bound is not passed on as Answered even when
  // its status was already taken.
  if (client.Fault() != AnswerFault::None) {
    result.kind = ExchangeResult::Kind::BeyondBounds;
    result.cause = DescribeFault(client.Fault());
  } else if (statusOfHead) {
    result.kind = ExchangeResult::Kind::Answered;
    result.status = *statusOfHead;
    // The handler's false makes the library report a cancelled exchange, which is the wanted end
    // here: a head with status 404 gives Answered, 404, an empty body and error 0.
    result.errorCode = 0;
  } else if (!response) {
    result.kind = ExchangeResult::Kind::NoAnswer;
    result.cause =
        DescribeNoAnswer({result.errorCode, client.Trace(), request.readTimeoutSeconds, request.deadlineSeconds, took});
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
  // Needs a NoAnswer result, whose cause completes the sentence; an Answered one has an empty
  // cause.
  return fmt::format("the print agent service at {} {}", ServiceAddress::Text(), result.cause);
}

std::string DescribeUnreadableAnswer(const std::string& complaint) {
  return fmt::format("the print agent service at {} sent an answer that cannot be read: {}", ServiceAddress::Text(),
                     complaint);
}

}  // namespace AgentUnix::IPC
