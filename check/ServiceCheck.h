#pragma once

#include "check/Finding.h"

// Check 5: something listens where the filter and the notifier reach the print agent service
// (127.0.0.1:56564). Only a TCP connection is made: any request would be a job or an event to
// the service. Run as root, the check also tells which process holds the port: whatever holds it
// decides every job.
namespace AgentUnix::ServiceCheck {

Check::Finding Of();

}  // namespace AgentUnix::ServiceCheck
