#pragma once

#include <sys/types.h>

#include <string>

// Users, groups and modes as the check's lines name them.
namespace AgentUnix::Names {

// "root"; "uid 1234" for a user without a name.
std::string OfUser(uid_t uid);
// "lp"; "gid 1234" for a group without a name.
std::string OfGroup(gid_t gid);
// The permission bits in octal, special bits included: "0755", "1770".
std::string OfMode(mode_t mode);

}  // namespace AgentUnix::Names
