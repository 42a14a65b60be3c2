#pragma once

#include <cups/http.h>

#include <vector>

#include "scheduler-client/SchedulerAnswers.h"

#include "check/Finding.h"

// The scheduler holds exactly one subscription that starts zrk-notifier, for the printer
// events the notifier tells the service of (printer-added, printer-deleted, printer-modified),
// with a lease that never ends; it is what brings printer changes to the service. Its owner is
// whom the request that made it claimed to be: under CUPS's default policy anyone may claim any
// name, so the line says it was requested by that name.
namespace AgentUnix::SubscriptionCheck {

inline constexpr const char* name = "subscription";

Check::Finding Examine(http_t* connection);

// The finding for the subscriptions the scheduler shows; namesNotifier: whether its
// subscriptions file still names one that starts zrk-notifier (false when it cannot be read).
Check::Finding ForSubscriptions(const std::vector<SchedulerAnswers::Subscription>& subscriptions, bool namesNotifier);

}  // namespace AgentUnix::SubscriptionCheck
