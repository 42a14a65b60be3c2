#pragma once

#include <ctime>

// The library's own fixed times; scheduler-client/SchedulerConstants.h holds the scheduler's places.
namespace AgentUnix::Constants {

// After requesting that subscription, the scheduler is given this long before CUPS is restarted.
inline constexpr std::time_t subscriptionSettleSeconds = 2;

}  // namespace AgentUnix::Constants
