#include "filter/Pipes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace AgentUnix
