#include "check/ProgramsCheck.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "scheduler-client/Directives.h"
#include "scheduler-client/SchedulerConstants.h"

#include "check/CheckConstants.h"
#include "check/LineText.h"

namespace AgentUnix::ProgramsCheck {
namespace {

using LineText::Quoted;
using LineText::ShellWord;

// The part before the last slash: "/usr/lib/x" gives "/usr/lib", "/x" gives "/", and a bare "x"
// gives ".".
std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What CUPS refuses in a file or folder it runs programs from; empty when it takes it.
std::string OwnerAndModeFlaw(const struct stat& status) {
  if (status.st_uid != 0) return "belongs to " + Quoted(LineText::UserName(status.st_uid)) + ", not root";
  // Write permission for the group counts even when the group is root's: 0775 is a flaw, 0755 is
  // not.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "may be written by others (mode " + LineText::ModeText(status.st_mode) + ")";
  return "";
}

// What CUPS demands besides of a program it is to run as root: a mode that gives group and
// others nothing; empty when it has it.
std::string RootModeFlaw(const struct stat& status) {
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return "";
  return "may be read or run by others (mode " + LineText::ModeText(status.st_mode) +
         "), so CUPS runs it as the user of its filters, not as root";
}

// The mode a program of the kind is given back.
const char* ModeFor(RunsAs runsAs) { return runsAs == RunsAs::Root ? "0700" : "0755"; }

// The file as the scheduler runs it: through a link, the link's target.
std::string Described(const std::string& path) {
  struct stat link = {};
  // lstat looks at the link itself, where stat would follow it. When realpath cannot resolve the
  // target, the text says only that the path is a link.
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return Quoted(path);
  char target[PATH_MAX];
  return realpath(path.c_str(), target) != nullptr ? Quoted(path) + " (a link to " + Quoted(target) + ")"
                                                   : Quoted(path) + " (a link)";
}

std::string OwnAndMode(const std::string& path, const char* mode = "0755") {
  return "as root: chown root:root " + ShellWord(path) + " && chmod " + mode + " " + ShellWord(path);
}

// The file as the line names it: its path, what it links to, and why it stands in this build's
// ServerBin when it does for want of the scheduler's own word.
std::string Named(const std::string& path, const std::string& fallbackReason) {
  if (fallbackReason.empty()) return Described(path);
  return Described(path) + " (the ServerBin of this build, since " + fallbackReason + ")";
}

Check::Finding OfProgram(const Program& program, const ServerBin& serverBin) {
  const std::string path = serverBin.path + "/" + program.place;
  const char* name = program.name;
  const std::string reinstall = "install the package again, as root: apt-get install --reinstall zrk-print-agent-cups";
  struct stat file = {};
  if (stat(path.c_str(), &file) != 0) {
    const std::string cause =
        errno == ENOENT ? " is missing" : std::string(" cannot be examined: ") + std::strerror(errno);
    return Check::Critical(name, Named(path, serverBin.fallbackReason) + cause + ", so CUPS cannot run it", reinstall);
  }
  const std::string described = Named(path, serverBin.fallbackReason);
  if (!S_ISREG(file.st_mode)) {
    return Check::Critical(name, described + " is not a file, so CUPS cannot run it", reinstall);
  }
  const char* mode = ModeFor(program.runsAs);
  const std::string fileFlaw = OwnerAndModeFlaw(file);
  if (!fileFlaw.empty()) {
    return Check::Critical(name, described + " " + fileFlaw + ", so CUPS refuses to run it", OwnAndMode(path, mode));
  }
  if ((file.st_mode & S_IXUSR) == 0) {
    return Check::Critical(
        name, described + " is not executable (mode " + LineText::ModeText(file.st_mode) + "), so CUPS cannot run it",
        std::string("as root: chmod ") + mode + " " + ShellWord(path));
  }
  if (program.runsAs == RunsAs::Root) {
    const std::string rootFlaw = RootModeFlaw(file);
    if (!rootFlaw.empty()) {
      return Check::Critical(name, described + " " + rootFlaw,
                             std::string("as root: chmod ") + mode + " " + ShellWord(path));
    }
  }
  const std::string folder = Folder(path);
  struct stat holder = {};
  if (stat(folder.c_str(), &holder) != 0) {
    return Check::Critical(name, "its folder " + Quoted(folder) + " cannot be examined: " + std::strerror(errno),
                           reinstall);
  }
  const std::string folderFlaw = OwnerAndModeFlaw(holder);
  if (!folderFlaw.empty()) {
    return Check::Critical(
        name,
        described + " is in the folder " + Quoted(folder) + ", which " + folderFlaw + ", so CUPS refuses to run it",
        OwnAndMode(folder));
  }
  return Check::Ok(name, described + " belongs to root, mode " + LineText::ModeText(file.st_mode) +
                             ", in a folder of root, mode " + LineText::ModeText(holder.st_mode));
}

}  // namespace

ServerBin Find() {
  const Directives::FileDirective directive = Directives::FromFile(Constants::cupsFilesConfPath, "ServerBin");
  if (directive.value && !directive.value->empty()) return {*directive.value, {}};
  if (!directive.readFailure.empty()) return {ZRK_CUPS_SERVERBIN_PATH, directive.readFailure};
  return {ZRK_CUPS_SERVERBIN_PATH, {}};
}

Check::Finding Examine(const ServerBin& serverBin, const Program& program) { return OfProgram(program, serverBin); }

}  // namespace AgentUnix::ProgramsCheck
