#pragma once

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Log lines go to standard error, where CUPS collects them into its error_log:
//   "[ZRK][debug] " or "[ZRK][error] ", the process id, then the message.
// The message is a literal that begins with a blank and may hold fmt fields ("{}", "{0}"). Every
// message is a format string that fmt checks against its arguments when the call compiles: a field
// without its argument, or one the argument cannot fill, is a build error, never a line that
// throws on a print server.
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

// The format string of a line, checked when the call compiles.
template <typename... Args>
using Message = fmt::format_string<const Args&...>;

// The level's tag and the process id, then the message: the prefix holds no fmt field, so the
// line is what formatting the whole text as one format string would give.
template <typename... Args>
void Write(const char* level, Message<Args...> message, const Args&... args) {
  WriteLine(level + std::to_string(getpid()) + fmt::format(message, args...) + '\n');
}

template <typename... Args>
void Debug(Message<Args...> message, const Args&... args) {
  Write<Args...>("[ZRK][debug] ", message, args...);
}

template <typename... Args>
void Error(Message<Args...> message, const Args&... args) {
  Write<Args...>("[ZRK][error] ", message, args...);
}

// The lines above carry no prefix CUPS knows, so it keeps them only at its debug log level. The
// lines below are for the administrator, in CUPS's own terms: CUPS files an "ERROR:" or
// "WARNING:" line of a filter or a notifier into error_log at that level, which its default
// LogLevel (warn) keeps, and a filter's also becomes the printer's and the job's state message
// (lpstat). Each says what went wrong, to which job or event, and what became of it; it stands
// beside the lines above, which stay as they are. A line break in the text would end the line
// early, so it becomes a blank. The message is a format string without a leading blank.
inline void WriteCupsLine(const char* prefix, std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  WriteLine(prefix + text + '\n');
}

// The job or event was lost, stopped or failed.
template <typename... Args>
void CupsError(Message<Args...> message, const Args&... args) {
  WriteCupsLine("ERROR: ", fmt::format(message, args...));
}

// It went on, but something the administrator relies on did not happen.
template <typename... Args>
void CupsWarning(Message<Args...> message, const Args&... args) {
  WriteCupsLine("WARNING: ", fmt::format(message, args...));
}

// What the job waits for: CUPS shows an "INFO:" line as the printer's and the job's state
// message (lpstat) while the job runs, and files it in error_log only at its debug log level.
template <typename... Args>
void CupsInfo(Message<Args...> message, const Args&... args) {
  WriteCupsLine("INFO: ", fmt::format(message, args...));
}

}  // namespace AgentUnix::Log
