#pragma once

#include "scheduler/LibCups.h"

// The CUPS scheduler of this machine, as the package's own programs reach it.
namespace AgentUnix::LocalScheduler {

// A connection to the local scheduler, through its own socket or else its port on this
// machine; nothing when none answers within connectMilliseconds. The client configuration's
// server is not asked: it may be another machine's. Each answer on the connection may then take
// answerSeconds.
LibCups::Connection Connect(int connectMilliseconds, double answerSeconds);

}  // namespace AgentUnix::LocalScheduler
