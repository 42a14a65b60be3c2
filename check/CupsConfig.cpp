#include "check/CupsConfig.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "scheduler/Directives.h"

namespace AgentUnix::CupsConfig {

Directive Read(const std::string& path, const std::string& directive) {
  std::ifstream file(path);
  if (!file.is_open()) {
    if (errno == ENOENT) return {};
    return {std::nullopt, path + " cannot be read: " + std::strerror(errno)};
  }
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return {std::nullopt, path + " cannot be read: " + std::strerror(errno)};
  return {Directives::LastValue(content.str(), directive), {}};
}

}  // namespace AgentUnix::CupsConfig
