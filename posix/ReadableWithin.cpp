#include "posix/ReadableWithin.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace AgentUnix::Posix {

bool ReadableWithin(int fd, std::chrono::milliseconds time) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + time;
  pollfd ready{fd, POLLIN, 0};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    const int count = poll(&ready, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 0x7fffffff)));
    if (count > 0) return true;
    if (count == 0) return false;
    // Anything but an interruption is the descriptor's own failure, which the read reports.
    if (errno != EINTR) return true;
  }
}

}  // namespace AgentUnix::Posix
