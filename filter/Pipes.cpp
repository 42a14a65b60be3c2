#include "Pipes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AgentUnix {
namespace {

// The largest size an unprivileged process may ask for by default.
constexpr int pipeBufferSize = 1 << 20;

void EnlargePipeBuffer(int fd) {
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
    fcntl(fd, F_SETPIPE_SZ, pipeBufferSize);
  }
}

}  // namespace

void EnlargePipeBuffers() {
  EnlargePipeBuffer(STDIN_FILENO);
  EnlargePipeBuffer(STDOUT_FILENO);
}

}  // namespace AgentUnix
