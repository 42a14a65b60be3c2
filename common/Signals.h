#pragma once

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <ctime>

// How the programs and the library meet signals.
namespace AgentUnix::Signals {

// A reader that goes away (the next filter, the service closing its connection early) must make
// the write fail with EPIPE, which is told, rather than end the process unheard.
inline void IgnoreBrokenPipes() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ignore.sa_flags = 0;
  sigaction(SIGPIPE, &ignore, nullptr);
}

// Sleeps the whole span even when signals that do not end the process interrupt it.
inline void SleepFully(std::chrono::nanoseconds span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  timespec remaining{static_cast<std::time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
inline void SleepFully(std::time_t seconds) { SleepFully(std::chrono::seconds(seconds)); }

}  // namespace AgentUnix::Signals
