/*
 * Judges whether the CUPS error log keeps WARNING: lines, going by the LogLevel in cupsd.conf.
 * Examine settles which level applies and where it comes from, and ForLevel turns that pair into a
 * finding. A missing file and a missing directive both go on with the default level, so they are
 * judged by the same rule as a written one.
 */
#include "check/LogLevelCheck.h"

#include "scheduler-client/Directives.h"
#include "scheduler-client/SchedulerConstants.h"

#include "check/CheckConstants.h"
#include "check/LineText.h"
#include "check/Remedies.h"

namespace AgentUnix::LogLevelCheck {
namespace {

// The scheduler's levels, from the most it keeps to the least. Those down to warn keep a
// program's WARNING: lines; debug2 keeps everything, none nothing.
constexpr const char* keepingWarnings[] = {"debug2", "debug", "info", "notice", "warn"};
constexpr const char* droppingWarnings[] = {"error", "crit", "alert", "emerg", "none"};

// The parameter binds only to arrays of exactly five entries, so a level added to one list does
// not compile until this size and the other list are changed too.
bool OneOf(const std::string& level, const char* const (&levels)[5]) {
  for (const char* known : levels) {
    if (Directives::EqualIgnoringCase(level, known)) return true;
  }
  return false;
}

std::string SetWarn() {
  return std::string("set LogLevel warn in ") + Constants::cupsdConfPath +
         " and restart CUPS, or do both at once, as root: cupsctl LogLevel=warn";
}

}  // namespace

// The level is only compared, while whence goes into the line unchanged, so a caller quotes
// outside text in it first.
Check::Finding ForLevel(const std::string& level, const std::string& whence) {
  if (OneOf(level, keepingWarnings)) {
    return Check::Ok(name, whence + ": the WARNING: lines of zrk-filter and zrk-notifier reach the error log");
  }
  if (OneOf(level, droppingWarnings)) {
    return Check::Warning(name,
                          whence +
                              ": the WARNING: lines of zrk-filter and zrk-notifier do not reach the error log, "
                              "so jobs printed unreported go untold",
                          SetWarn());
  }
  return Check::Warning(name, whence + ": no level CUPS knows", SetWarn());
}

Check::Finding Examine() {
  const Directives::FileDirective directive = Directives::FromFile(Constants::cupsdConfPath, "LogLevel");
  // This comes before the default is considered, since a file that cannot be read may still name a
  // level.
  if (!directive.readFailure.empty()) return Check::Unknown(name, directive.readFailure, Remedies::RunAsRoot("it"));
  const std::string keepsDefault = std::string(", so CUPS keeps its default, ") + Constants::cupsDefaultLogLevel;
  if (directive.missing) {
    return ForLevel(Constants::cupsDefaultLogLevel,
                    std::string(Constants::cupsdConfPath) + " is missing" + keepsDefault);
  }
  if (!directive.value) {
    return ForLevel(Constants::cupsDefaultLogLevel,
                    std::string("no LogLevel in ") + Constants::cupsdConfPath + keepsDefault);
  }
  return ForLevel(*directive.value,
                  "LogLevel " + LineText::Quoted(*directive.value) + " of " + Constants::cupsdConfPath);
}

}  // namespace AgentUnix::LogLevelCheck
