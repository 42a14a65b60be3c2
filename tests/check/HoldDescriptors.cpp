// zrk-hold-descriptors COUNT: holds so many open descriptors (of /dev/null) until it is ended, as
// a local user may to make a search through every process's open files long; says "holding" on
// standard error once it does. Started by root, it may raise its own limit first.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zrk-hold-descriptors COUNT\n");
    return 2;
  }
  const long count = std::atol(argv[1]);
  rlimit limit = {};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  const int fd = open("/dev/null", O_RDONLY);
  for (long held = 1; held < count; ++held) {
    if (dup(fd) < 0) {
      std::perror("zrk-hold-descriptors: cannot hold more");
      return 1;
    }
  }
  std::fprintf(stderr, "holding\n");
  for (;;) pause();
}
