#include "filter/Pipes.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace AgentUnix {
namespace {

// The largest size an unprivileged process may ask for by default.
constexpr int pipeBufferSize = 1 << 20;

void EnlargePipeBuffer(int fd) {
  if (IsPipe(fd)) {
    fcntl(fd, F_SETPIPE_SZ, pipeBufferSize);
  }
}

}  // namespace

bool IsPipe(int fd) {
  struct stat info = {};
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

void EnlargePipeBuffers() {
  EnlargePipeBuffer(STDIN_FILENO);
  EnlargePipeBuffer(STDOUT_FILENO);
}

bool ReadWithin(int fd, std::chrono::milliseconds time, std::chrono::milliseconds step) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  int unread = 0;
  while (ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace AgentUnix
