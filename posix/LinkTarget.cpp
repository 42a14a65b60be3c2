#include "posix/LinkTarget.h"

#include <limits.h>
#include <unistd.h>

namespace AgentUnix::Posix {

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace AgentUnix::Posix
