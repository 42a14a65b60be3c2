#pragma once

#include <string>

// Where a symbolic link points, as /proc's links tell a process's executable or an open file.
namespace AgentUnix::Posix {

// The link's target; empty when it is no link or cannot be read.
std::string LinkTarget(const std::string& path);

// The same for a link in an open folder: a search through many links of one folder (a process's
// open files) does not walk the folder's path again for each.
std::string LinkTargetIn(int folder, const char* name);

}  // namespace AgentUnix::Posix
