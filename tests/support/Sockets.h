#pragma once

#include <string>

namespace ZrkTest {

// Sends all the bytes on the connected socket, as far as the peer takes them: a peer that went
// away ends the sending quietly (no SIGPIPE), since a service that misbehaves on purpose does
// not care whether its bytes arrived.
void SendAll(int fd, const std::string& bytes);

}  // namespace ZrkTest
