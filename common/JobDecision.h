#pragma once

#include <optional>
#include <string>

namespace AgentUnix::IPC {

// The fate of a reported job, as the service's answer to the job report decides it.
struct JobDecision {
  bool holdBack = true;
  // Why a status-200 body could not be read (the reader's own complaint); nothing when it could.
  std::optional<std::string> unreadable;
};

// Holds the job back for every status other than 200, and for a status-200 body unless its
// top-level member "Cancel" reads as false. Logs the status, and for status 200 the body and any
// reading failure; a failure to read the body ends here and holds the job back.
JobDecision ReadJobDecision(int status, const std::string& body);

}  // namespace AgentUnix::IPC
