#pragma once

#include <string>

#include "check/Finding.h"

// The programs CUPS runs stand where it looks for them, in its ServerBin, as CUPS requires of a
// file it runs: an executable file of root that nobody else may write, in a folder of root that
// nobody else may write; a link is followed, and its target must be such a file. A program CUPS
// must run as root (a backend that needs the printer's device, say) may not even be read or run by
// others: CUPS runs a backend as root only when its mode gives group and others nothing. Each
// program checked is one Program: its line's name, its place, and how CUPS runs it.
namespace AgentUnix::ProgramsCheck {

enum class RunsAs {
  FiltersUser,  // as the user CUPS runs filters, notifiers and most backends as (lp)
  Root,         // as root
};

struct Program {
  const char* name;   // the line's name: "zrk-filter"
  const char* place;  // below ServerBin: "filter/zrk-filter"
  RunsAs runsAs;
};

inline constexpr Program filter{"zrk-filter", "filter/zrk-filter", RunsAs::FiltersUser};
inline constexpr Program notifier{"zrk-notifier", "notifier/zrk-notifier", RunsAs::FiltersUser};

// The ServerBin folder: the one cups-files.conf names, else the one this build installs to (as
// CUPS keeps its own when the file names none, or an empty one).
struct ServerBin {
  std::string path;
  std::string fallbackReason;  // why the build's was taken although cups-files.conf may name another
};
ServerBin Find();

// The program at its place in ServerBin, as CUPS requires it to be.
Check::Finding Examine(const ServerBin& serverBin, const Program& program);

}  // namespace AgentUnix::ProgramsCheck
