#pragma once

#include <string>

#include "check/Finding.h"

// Check 3: zrk-filter and zrk-notifier stand where CUPS looks for them, in its ServerBin, as CUPS
// runs them: an executable file of root that nobody else may write, in a folder of root that
// nobody else may write; a link is followed, and its target must be such a file.
namespace AgentUnix::ProgramsCheck {

// The ServerBin folder: the one cups-files.conf names, else the one this build installs to (as
// CUPS keeps its own when the file names none, or an empty one).
struct ServerBin {
  std::string path;
  std::string fallbackReason;  // why the build's was taken although cups-files.conf may name another
};
ServerBin Find();

// The program of the name ("zrk-filter") at its place in ServerBin ("filter/zrk-filter").
Check::Finding Examine(const ServerBin& serverBin, const char* name, const char* place);

}  // namespace AgentUnix::ProgramsCheck
