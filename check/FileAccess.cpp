/*
 * Decides from the stat data alone, without opening the file.
 */
#include "check/FileAccess.h"

namespace AgentUnix::FileAccess {

bool MayRead(const struct stat& file, uid_t uid, gid_t gid) {
  if (uid == 0) return true;  // root reads any file
  // A match returns even when it refuses: with mode 0040 the owner is denied here, though the
  // group may read.
  if (file.st_uid == uid) return (file.st_mode & S_IRUSR) != 0;
  if (file.st_gid == gid) return (file.st_mode & S_IRGRP) != 0;
  return (file.st_mode & S_IROTH) != 0;
}

}  // namespace AgentUnix::FileAccess
