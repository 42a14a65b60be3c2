/*
 * Reads symbolic links through one readlinkat call, with the path form resolved against the
 * current directory.
 */
#include "posix/LinkTarget.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace AgentUnix::Posix {

std::string LinkTarget(const std::string& path) { return LinkTargetIn(AT_FDCWD, path.c_str()); }

std::string LinkTargetIn(int folder, const char* name) {
  char target[PATH_MAX];
  const ssize_t length = readlinkat(folder, name, target, sizeof target);
  // readlinkat writes no ending null, so the length bounds the string.
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace AgentUnix::Posix
