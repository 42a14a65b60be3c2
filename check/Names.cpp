/*
 * Turns user ids, group ids and mode bits into the text that findings show, falling back on the
 * number where the system's databases have no entry.
 */
#include "check/Names.h"

#include <grp.h>
#include <pwd.h>

#include <cstdio>

namespace AgentUnix::Names {

std::string OfUser(uid_t uid) {
  const passwd* user = getpwuid(uid);
  return user != nullptr ? std::string(user->pw_name) : "uid " + std::to_string(uid);
}

std::string OfGroup(gid_t gid) {
  const group* found = getgrgid(gid);
  return found != nullptr ? std::string(found->gr_name) : "gid " + std::to_string(gid);
}

std::string OfMode(mode_t mode) {
  // The mask caps the value at 07777, so four digits and the terminator fit.
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace AgentUnix::Names
