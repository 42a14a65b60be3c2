#pragma once

#include <chrono>

// How long the removal's helper waits for the scheduler.
namespace AgentUnix::Constants {

// To connect, through each of the scheduler's places.
inline constexpr int removalConnectMilliseconds = 5000;
// For each of the scheduler's answers.
inline constexpr double removalAnswerSeconds = 30.0;
// For everything the scheduler is asked, together, however slowly it answers.
inline constexpr unsigned removalSchedulerDeadlineSeconds = 60;
// For the scheduler to write its subscriptions file after a change: it does so after its
// DirtyCleanInterval, 30 s by default.
inline constexpr auto subscriptionsFileWriteWait = std::chrono::seconds(60);
inline constexpr auto subscriptionsFileWritePoll = std::chrono::milliseconds(200);

}  // namespace AgentUnix::Constants
