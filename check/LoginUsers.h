#pragma once

#include <sys/types.h>

#include <string>

// Which users are ordinary login users, told the way Debian tells them: a uid from UID_MIN to
// UID_MAX of /etc/login.defs, the range from which useradd and adduser give out the uids of the
// people who log in (1000 to 60000 where the file names none). The login shell is not looked at:
// a service's system user may have one, and a person's account may be given nologin for a while.
namespace AgentUnix::LoginUsers {

struct Range {
  uid_t least = 1000;
  uid_t most = 60000;
  bool fromFile = false;  // the file named both; else these are the defaults, whole or in part
};

// The range as the text of a login.defs names it: the last line of each of UID_MIN and UID_MAX
// counts, as for login(1), and a value that is no number leaves the default.
Range FromLoginDefs(const std::string& text);

// The range of /etc/login.defs; the defaults when it cannot be read.
Range Read();

bool IsLoginUser(uid_t uid, const Range& range);

// "uid 1234, within 1000 to 60000, the UID_MIN and UID_MAX of /etc/login.defs".
std::string Described(uid_t uid, const Range& range);

}  // namespace AgentUnix::LoginUsers
