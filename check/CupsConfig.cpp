/*
 * Reads the whole file for one directive and keeps a missing file apart from one that cannot be
 * read.
 */
#include "check/CupsConfig.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "scheduler-client/Directives.h"

namespace AgentUnix::CupsConfig {

Directive Read(const std::string& path, const std::string& directive) {
  std::ifstream file(path);
  if (!file.is_open()) {
    if (errno == ENOENT) return {std::nullopt, {}, true};
    return {std::nullopt, path + " cannot be read: " + std::strerror(errno), false};
  }
  std::ostringstream content;
  // An empty file sets failbit on content, not on file, so it counts as read and is searched as
  // empty text.
  content << file.rdbuf();
  if (file.bad()) return {std::nullopt, path + " cannot be read: " + std::strerror(errno), false};
  return {Directives::LastValue(content.str(), directive), {}, false};
}

}  // namespace AgentUnix::CupsConfig
