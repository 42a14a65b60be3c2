#pragma once

#include <fmt/format.h>
#include <unistd.h>

#include <iostream>
#include <string>

// Log lines go to standard error, where CUPS collects them into its error_log:
//   "[ZRK][debug] " or "[ZRK][error] ", the process id, then the message.
// The message is a literal that begins with a blank and may hold fmt fields ("{}", "{0}").
namespace AgentUnix::Log {

template <typename... Args>
void Write(const char* level, const char* message, const Args&... args) {
  const std::string format = level + std::to_string(getpid()) + message;
  std::cerr << fmt::vformat(format, fmt::make_format_args(args...)) << std::endl;
}

template <typename... Args>
void Debug(const char* message, const Args&... args) {
  Write("[ZRK][debug] ", message, args...);
}

template <typename... Args>
void Error(const char* message, const Args&... args) {
  Write("[ZRK][error] ", message, args...);
}

}  // namespace AgentUnix::Log
