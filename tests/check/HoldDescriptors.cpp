// zrk-hold-descriptors COUNT [PORT]: holds so many open descriptors (of /dev/null) until it is
// ended, as a local user may to make a search through every process's open files long, and with
// PORT listens on 127.0.0.1:PORT behind them all; says "holding" on standard error once it does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: zrk-hold-descriptors COUNT [PORT]\n");
    return 2;
  }
  const long count = std::atol(argv[1]);
  rlimit limit = {};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  const int fd = open("/dev/null", O_RDONLY);
  for (long held = 1; held < count - 1; ++held) {
    if (dup(fd) < 0) {
      std::perror("zrk-hold-descriptors: cannot hold more");
      return 1;
    }
  }
  if (argc == 3) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[2])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
      std::perror("zrk-hold-descriptors: cannot listen");
      return 1;
    }
  }
  std::fprintf(stderr, "holding\n");
  for (;;) pause();
}
