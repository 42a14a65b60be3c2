// zrk-block-alarms PROGRAM [ARGUMENT...]: runs the program with SIGALRM blocked, as a parent
// that blocks it passes the block on through exec; a program whose deadline is an alarm must
// unblock it to keep its deadline.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zrk-block-alarms PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  sigset_t alarms;
  sigemptyset(&alarms);
  sigaddset(&alarms, SIGALRM);
  sigprocmask(SIG_BLOCK, &alarms, nullptr);
  execv(argv[1], argv + 1);
  std::perror("zrk-block-alarms: cannot start the program");
  return 1;
}
