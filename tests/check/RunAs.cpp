// zrk-run-as USER PROGRAM [ARGUMENT...]: runs the program as the user, with the user's own group
// and no other, as an administrator's su would; the process keeps its id. Started by root.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zrk-run-as USER PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const passwd* user = getpwnam(argv[1]);
  if (user == nullptr) {
    std::fprintf(stderr, "zrk-run-as: no user %s\n", argv[1]);
    return 1;
  }
  if (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0) {
    std::perror("zrk-run-as: cannot become the user");
    return 1;
  }
  std::vector<char*> command(argv + 2, argv + argc);
  command.push_back(nullptr);
  execv(command[0], command.data());
  std::perror("zrk-run-as: cannot start the program");
  return 1;
}
