// The main of the test programs whose cases meet the fixed paths and the service port:
// outside a private namespace it runs itself again inside one, so every run (and with ctest,
// every test case) has its own /etc/cups, /var/spool/cups and loopback interface.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (std::getenv("ZRK_SCRATCH") == nullptr) {
    std::vector<char*> command{const_cast<char*>(ZRK_PRIVATE_NAMESPACE_SCRIPT)};
    command.insert(command.end(), argv, argv + argc);
    command.push_back(nullptr);
    execv(command[0], command.data());
    std::perror("cannot start the private namespace");
    return 1;
  }
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
