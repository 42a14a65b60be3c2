#pragma once

#include <string>

// What the administrator is told to do, where more than one check tells it. Each says what it
// needs (root, mostly) and does what it says when pasted into a shell as it stands.
namespace AgentUnix::Remedies {

// How to create the notifier's subscription: RegisterZrkNotifier of the shipped library, through
// the package's helper, as root; the command stands at the end, to be pasted.
std::string Register();

// How to end every subscription of the notifier and create one again, in one command.
std::string RegisterAfresh();

// For a check that needed root: "run zrk-print-agent-check as root to check ...", and how a
// monitor that runs as another user does.
std::string RunAsRoot(const std::string& what);

// Starting and restarting the scheduler; a start empties its spool folder for temporary files,
// the backups of held-back jobs with it.
std::string StartCups();
std::string RestartCups();

// For a request the scheduler took and did not answer.
std::string Unanswered();

// For a check that ran out of the check's time.
std::string CheckAgain();

}  // namespace AgentUnix::Remedies
