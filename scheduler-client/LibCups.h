#pragma once

#include <cups/http.h>
#include <cups/ipp.h>

#include <memory>

// Owners of what libcups hands out, each freed with libcups's own function however the code
// that holds it ends. Headers alone: libzrk-ipp-tools uses them and links libcups and nothing else.
namespace AgentUnix::LibCups {

struct IppDeleter {
  void operator()(ipp_t* message) const noexcept { ippDelete(message); }
};

struct ConnectionCloser {
  void operator()(http_t* connection) const noexcept { httpClose(connection); }
};

// An IPP request or response, or an event message.
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;
// A connection to a scheduler.
using Connection = std::unique_ptr<http_t, ConnectionCloser>;

}  // namespace AgentUnix::LibCups
