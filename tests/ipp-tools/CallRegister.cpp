// Loads libzrk-ipp-tools the way an outside program would, calls RegisterZrkNotifier once and
// exits with its result, so a test sees exactly what the library writes and how long it takes.
//   usage: zrk-call-register LIBRARY [USER]
// With USER the call runs as that user (a root test cannot otherwise meet an unreadable file).
// SIGUSR1 is caught by a handler that does nothing, so a test can interrupt the library's wait.
#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int cannotCall = 100;

void IgnoreSignal(int) {}

void CatchUser1WithoutRestart() {
  struct sigaction action = {};
  action.sa_handler = IgnoreSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleep that is interrupted returns EINTR
  sigaction(SIGUSR1, &action, nullptr);
}

bool BecomeUser(const char* name) {
  const passwd* user = getpwnam(name);
  return user != nullptr && setgroups(0, nullptr) == 0 && setgid(user->pw_gid) == 0 && setuid(user->pw_uid) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s LIBRARY [USER]\n", argv[0]);
    return cannotCall;
  }
  CatchUser1WithoutRestart();
  if (argc == 3 && !BecomeUser(argv[2])) {
    std::perror("cannot become the user");
    return cannotCall;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return cannotCall;
  }
  using Register = int (*)();
  const auto registerNotifier = reinterpret_cast<Register>(dlsym(library, "RegisterZrkNotifier"));
  if (registerNotifier == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return cannotCall;
  }
  return registerNotifier();
}
