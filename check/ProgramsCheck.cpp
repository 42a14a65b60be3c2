/*
 * Judges whether a program under ServerBin has the owner, mode and place that CUPS demands. Find
 * settles the folder, from cups-files.conf or from the build's own path; Examine joins it with the
 * program's place, and OfProgram tests the file first and its folder second. The first flaw ends
 * the test with a critical finding and a remedy that fits it.
 */
#include "check/ProgramsCheck.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "check/CheckConstants.h"
#include "check/CupsConfig.h"
#include "check/LineText.h"
#include "scheduler/SchedulerConstants.h"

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

std::string OwnAndMode(const std::string& path) {
  return "as root: chown root:root " + ShellWord(path) + " && chmod 0755 " + ShellWord(path);
}

Check::Finding OfProgram(const char* name, const std::string& path) {
  const std::string reinstall = "install the package again, as root: apt-get install --reinstall zrk-print-agent-cups";
  struct stat file = {};
  // stat follows links, so the tests of type, owner and mode below concern the target, and a link
  // to nothing counts as missing.
  if (stat(path.c_str(), &file) != 0) {
    // The cause is worded before Described runs, because the lstat and realpath calls in there may
    // overwrite errno.
    const std::string cause =
        errno == ENOENT ? " is missing" : std::string(" cannot be examined: ") + std::strerror(errno);
    return Check::Critical(name, Described(path) + cause + ", so CUPS cannot run it", reinstall);
  }
  const std::string described = Described(path);
  if (!S_ISREG(file.st_mode)) {
    return Check::Critical(name, described + " is not a file, so CUPS cannot run it", reinstall);
  }
  const std::string fileFlaw = OwnerAndModeFlaw(file);
  if (!fileFlaw.empty()) {
    return Check::Critical(name, described + " " + fileFlaw + ", so CUPS refuses to run it", OwnAndMode(path));
  }
  // The owner's bit is enough, since the owner is known to be root by now: 0700 passes, 0644 does
  // not.
  if ((file.st_mode & S_IXUSR) == 0) {
    return Check::Critical(
        name, described + " is not executable (mode " + LineText::ModeText(file.st_mode) + "), so CUPS cannot run it",
        "as root: chmod 0755 " + ShellWord(path));
  }
  const std::string folder = Folder(path);
  struct stat holder = {};
  if (stat(folder.c_str(), &holder) != 0) {
    return Check::Critical(name, "its folder " + Quoted(folder) + " cannot be examined: " + std::strerror(errno),
                           reinstall);
  }
  // Whoever may write the folder could replace the file in it, so the folder has to meet the same
  // rules as the file.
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
  const CupsConfig::Directive directive = CupsConfig::Read(Constants::cupsFilesConfPath, "ServerBin");
  // An empty value counts as none. With neither a value nor a read failure, the build's path is
  // returned without a reason, as that is simply the default.
  if (directive.value && !directive.value->empty()) return {*directive.value, {}};
  if (!directive.readFailure.empty()) return {ZRK_CUPS_SERVERBIN_PATH, directive.readFailure};
  return {ZRK_CUPS_SERVERBIN_PATH, {}};
}

Check::Finding Examine(const ServerBin& serverBin, const char* name, const char* place) {
  Check::Finding finding = OfProgram(name, serverBin.path + "/" + place);
  // Added to good findings as well as bad ones: after a failed read, the folder tested may not be
  // the one CUPS uses.
  if (!serverBin.fallbackReason.empty())
    finding.found += " (the ServerBin of this build, since " + serverBin.fallbackReason + ")";
  return finding;
}

}  // namespace AgentUnix::ProgramsCheck
