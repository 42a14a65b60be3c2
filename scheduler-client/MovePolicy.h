#pragma once

#include <string>
#include <string_view>

// Who may move a job off a queue to another (lpmove, CUPS-Move-Job), as the queue's policy in
// cupsd.conf says. The scheduler takes, in the <Policy NAME> block, the first <Limit> that names the
// operation, else its <Limit All>. A Limit that requires no user lets anyone move jobs; one that
// requires @OWNER lets a job's owner; valid-user, any user who logs in; and one without an
// AuthType (or AuthType None) checks no name, so whoever names a user it requires passes.
namespace AgentUnix::MovePolicy {

struct Verdict {
  bool othersThanAdministrators = false;  // true when more than the named administrators may move jobs
  // What the policy says of CUPS-Move-Job, for the administrator's line: "the policy default
  // requires @OWNER @SYSTEM", "the policy strict names no Limit for it".
  std::string why;
};

// The verdict of the named policy in cupsd.conf's text; a policy the file does not hold is the
// scheduler's "default", as the scheduler takes it then.
Verdict Of(std::string_view cupsdConf, const std::string& policy);

}  // namespace AgentUnix::MovePolicy
