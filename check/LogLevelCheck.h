#pragma once

#include <string>

#include "check/Finding.h"

// The scheduler's LogLevel keeps the WARNING: lines of zrk-filter and zrk-notifier in
// its error log: they are how a job printed unreported, or a printer change not passed on, is told.
namespace AgentUnix::LogLevelCheck {

inline constexpr const char* name = "log level";

Check::Finding Examine();

// The finding for the level cupsd.conf names; whence says where it comes from ("LogLevel warn of
// /etc/cups/cupsd.conf").
Check::Finding ForLevel(const std::string& level, const std::string& whence);

}  // namespace AgentUnix::LogLevelCheck
