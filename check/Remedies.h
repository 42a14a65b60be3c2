#pragma once

#include <string>

// What the administrator is told to do, where more than one check tells it.
namespace AgentUnix::Remedies {

// How to create the notifier's subscription: RegisterZrkNotifier of the shipped library, as root.
std::string Register();

// How to end every subscription of the notifier and create one again.
std::string RegisterAfresh();

// For a check that needed root: "run zrk-print-agent-check as root to check ...".
std::string RunAsRoot(const std::string& what);

}  // namespace AgentUnix::Remedies
