#pragma once

// How long the notifier's registration helper waits for the scheduler.
namespace AgentUnix::Constants {

// The helper's own name, which starts each of its lines.
inline const char* registerProgramName = "zrk-register-notifier";
// The library it calls, and the removal's helper it names, as they lie beside it.
inline const char* ippToolsLibraryName = "libzrk-ipp-tools.so";
inline const char* cancelSubscriptionsName = "zrk-cancel-notifier-subscriptions";
// To connect, through each of the scheduler's places, and for each of its answers.
inline constexpr int registerConnectMilliseconds = 5000;
inline constexpr double registerAnswerSeconds = 30.0;
// For the scheduler to answer again once RegisterZrkNotifier has restarted it.
inline constexpr unsigned registerRestartWaitSeconds = 30;
inline constexpr int registerRestartPollMilliseconds = 200;
// For everything together, the library's call and its restart of CUPS included, however slowly
// the scheduler answers.
inline constexpr unsigned registerDeadlineSeconds = 120;

}  // namespace AgentUnix::Constants
