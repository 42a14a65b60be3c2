#pragma once

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Log lines go to standard error, where CUPS collects them into its error_log:
//   "[ZRK][debug] " or "[ZRK][error] ", the process id, then the message.
// The message is a literal that begins with a blank and may hold fmt fields ("{}", "{0}").
namespace AgentUnix::Log {

// Every filter of a CUPS chain writes into the same standard error pipe, so a line goes out in
// one write, text and line feed together, and nobody else's output can land inside it. Only a
// write the kernel took in part is continued.
inline void WriteLine(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t written = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // standard error is gone: there is nowhere left to tell it
    }
    done += static_cast<std::size_t>(written);
  }
}

template <typename... Args>
void Write(const char* level, const char* message, const Args&... args) {
  const std::string format = level + std::to_string(getpid()) + message;
  WriteLine(fmt::vformat(format, fmt::make_format_args(args...)) + '\n');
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
