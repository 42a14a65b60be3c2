// zrk-peak-memory OUTPUT PROGRAM ARGV0 [ARG...]: runs the program as its child, with ARGV0 as
// its argv[0], and writes to OUTPUT its process id and, once it has ended, the most memory it
// held at once (its peak resident set, in KiB), a line each. A program started straight from a
// test would count the test's own memory too, since the peak carries over fork and exec;
// started from this small process, the figure is the program's. Signals that stop programs are
// passed on to it, and this process ends as the program did, by the same signal or status.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr std::initializer_list<int> stoppingSignals = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2};
pid_t child = -1;

void PassOn(int signal) {
  if (child > 0) kill(child, signal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: zrk-peak-memory OUTPUT PROGRAM ARGV0 [ARG...]\n");
    return 2;
  }
  struct sigaction passOn = {};
  passOn.sa_handler = PassOn;
  sigemptyset(&passOn.sa_mask);
  for (const int signal : stoppingSignals) sigaction(signal, &passOn, nullptr);

  child = fork();
  if (child < 0) return 127;
  if (child == 0) {
    for (const int signal : stoppingSignals) ::signal(signal, SIG_DFL);
    execv(argv[2], argv + 3);
    _exit(127);
  }
  FILE* output = std::fopen(argv[1], "w");
  if (output != nullptr) std::fprintf(output, "%d\n", static_cast<int>(child));
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (output != nullptr) {
    std::fprintf(output, "%ld\n", usage.ru_maxrss);
    std::fclose(output);
  }
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
