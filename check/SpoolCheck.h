#pragma once

#include <cups/http.h>

#include "check/Finding.h"

// Check 6: the scheduler's spool folder for temporary files, where the filter keeps each
// reported job's backup; one line for the folder, one for each backup with its age and its
// job's state. A backup outlives its job only when something went wrong (a held job whose
// filter was killed, a scheduler stopped hard), and then stays until someone removes it.
// connection: the scheduler, or nullptr when it does not answer.
namespace AgentUnix::SpoolCheck {

Check::Findings Of(http_t* connection);

}  // namespace AgentUnix::SpoolCheck
