/*
 * Takes the uid range of login users from login.defs and tests uids against it. Read hands the
 * file's text to FromLoginDefs, which looks up each bound on its own and leaves the default where
 * none is found; IsLoginUser and Described work on the resulting Range.
 */
#include "check/LoginUsers.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "posix/ReadFile.h"

#include "check/CheckConstants.h"

namespace AgentUnix::LoginUsers {
namespace {

// The number of the last line that names the key, written in decimal, octal or hexadecimal as
// login(1) reads it; nothing when no line names one.
std::optional<uid_t> LastNumber(const std::string& text, const std::string& key) {
  std::optional<uid_t> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, value;
    if (!(words >> first >> value) || first != key) continue;
    errno = 0;
    char* end = nullptr;
    const unsigned long number = std::strtoul(value.c_str(), &end, 0);
    // strtoul accepts a minus sign and wraps the value, hence the look at the first character; the
    // upper bound keeps the cast from truncating. With base 0, 1000, 01750 and 0x3E8 all give
    // 1000, while 1000x is refused for its tail and leaves an earlier number standing.
    if (errno == 0 && end != value.c_str() && *end == '\0' && value[0] != '-' && number <= static_cast<uid_t>(-1)) {
      found = static_cast<uid_t>(number);
    }
  }
  return found;
}

}  // namespace

Range FromLoginDefs(const std::string& text) {
  Range range;
  const std::optional<uid_t> least = LastNumber(text, "UID_MIN");
  const std::optional<uid_t> most = LastNumber(text, "UID_MAX");
  if (least) range.least = *least;
  if (most) range.most = *most;
  range.fromFile = least && most;
  return range;
}

Range Read() { return FromLoginDefs(Posix::ReadFile(Constants::loginDefsPath).text); }

// Both ends belong to the range. If the file names only a UID_MIN of 70000, most stays 60000 and
// no uid fits.
bool IsLoginUser(uid_t uid, const Range& range) { return uid >= range.least && uid <= range.most; }

std::string Described(uid_t uid, const Range& range) {
  return "uid " + std::to_string(uid) + ", within " + std::to_string(range.least) + " to " +
         std::to_string(range.most) +
         (range.fromFile ? std::string(", the UID_MIN and UID_MAX of ") + Constants::loginDefsPath
                         : std::string(", the login range of ") + Constants::loginDefsPath + " or its defaults");
}

}  // namespace AgentUnix::LoginUsers
