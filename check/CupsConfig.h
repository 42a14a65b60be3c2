#pragma once

#include <optional>
#include <string>

// A directive of one of the scheduler's configuration files (cupsd.conf, cups-files.conf), as the
// scheduler takes it.
namespace AgentUnix::CupsConfig {

struct Directive {
  // The value of its last line; nothing when the file names none, or could not be read.
  std::optional<std::string> value;
  // Why the file could not be read ("/etc/cups/cups-files.conf cannot be read: Permission
  // denied"); empty when it was read, or when it is missing.
  std::string readFailure;
  bool missing = false;  // there is no such file, which the scheduler takes as one naming nothing
};

Directive Read(const std::string& path, const std::string& directive);

}  // namespace AgentUnix::CupsConfig
