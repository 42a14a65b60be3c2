#pragma once

#include <string>

namespace AgentUnix::IPC {

// The fate of a reported job, read from the service's answer to the job report: true (hold the
// job back) for every status other than 200, and for a status-200 body unless its top-level
// member "Cancel" reads as false. Logs the status, and for status 200 the body and any reading
// failure; a failure to read the body ends here and holds the job back.
bool HoldsJobBack(int status, const std::string& body);

}  // namespace AgentUnix::IPC
