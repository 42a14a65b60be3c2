/*
 * Repeats a check until a steady-clock deadline, which system time changes don't move.
 */
#include "PollUntil.h"

#include <thread>

namespace ZrkTest {

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, std::chrono::milliseconds every) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Not cut short at the deadline, so done() may be asked once more after it.
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace ZrkTest
