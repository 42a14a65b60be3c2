/*
 * Calls send again from where it stopped, since one call may take only part of the bytes.
 */
#include "Sockets.h"

#include <sys/socket.h>

namespace ZrkTest {

void SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace ZrkTest
