#pragma once

#include <string>

// Where a symbolic link points, as /proc's links tell a process's executable or an open file.
namespace AgentUnix::Posix {

// The link's target; empty when it is no link or cannot be read.
std::string LinkTarget(const std::string& path);

}  // namespace AgentUnix::Posix
