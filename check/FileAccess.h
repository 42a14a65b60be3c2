#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Whether a process of one user and one group, and no other groups, may read a file, as the
// kernel decides it by the file's mode: the owner's bits count for its owner alone, the group's
// for the others of its group, the others' bits for everybody else. So the scheduler's filters
// (User and Group of cups-files.conf, lp and lp) read a cupsd.conf of root and group lp, mode
// 0640, as CUPS writes it, and no file of theirs whose owner may not read it.
namespace AgentUnix::FileAccess {

bool MayRead(const struct stat& file, uid_t uid, gid_t gid);

}  // namespace AgentUnix::FileAccess
