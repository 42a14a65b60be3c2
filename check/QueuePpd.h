#pragma once

#include <cups/http.h>

#include <string>

// A queue's PPD (/etc/cups/ppd/QUEUE.ppd) as the scheduler serves it to any local user, so the
// check reads it without root and writes no copy of it anywhere.
namespace AgentUnix::QueuePpd {

struct Fetched {
  enum class Outcome { Ppd, NoPpd, Failed } outcome = Outcome::Failed;
  std::string ppd;
  std::string failure;  // for Failed: why ("the scheduler did not send the PPD: Forbidden")
};

Fetched Fetch(http_t* connection, const std::string& queue);

}  // namespace AgentUnix::QueuePpd
