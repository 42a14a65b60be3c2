#pragma once

#include <cups/http.h>

#include "check/Finding.h"

// Check 2: the scheduler holds exactly one subscription that starts zrk-notifier, for all
// events, with a lease that never ends; it is what brings printer changes to the service.
namespace AgentUnix::SubscriptionCheck {

inline constexpr const char* name = "subscription";

Check::Finding Of(http_t* connection);

}  // namespace AgentUnix::SubscriptionCheck
