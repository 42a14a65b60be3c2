// Whether a process lives where the caller does: a child does, so does one with mounts of its
// own; one in a pid namespace of its own, or under a root folder of its own, as a container's
// processes are, does not. And the pid namespace told from the status file that anyone may read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RowName.h"
#include "posix/Processes.h"

namespace AgentUnix::Posix {
namespace {

// A folder that can be a process's root: sleep in it, with the libraries it loads.
class RootFolder {
 public:
  RootFolder() {
    char folder[] = "/tmp/zrk-root-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    path_ = folder;
    const std::string copy = "cp --parents /bin/sleep $(ldd /bin/sleep | grep -o '/[^ ]*') " + path_;
    if (std::system(copy.c_str()) != 0) path_.clear();
  }
  ~RootFolder() {
    if (!path_.empty()) std::system(("rm -rf " + path_).c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// unshare, as a user without root takes namespaces: in a user namespace of its own first.
std::vector<std::string> Unshare(std::vector<std::string> options, std::vector<std::string> command) {
  std::vector<std::string> argv{"unshare"};
  if (geteuid() != 0) argv.insert(argv.end(), {"--user", "--map-root-user"});
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// The process the command started, its own or (for unshare --fork) its one child, once it runs;
// it is killed at the end.
class Started {
 public:
  Started(const std::vector<std::string>& argv, bool forks) {
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> words;
      for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
      words.push_back(nullptr);
      execvp(words[0], words.data());
      _exit(127);
    }
    target_ = forks ? 0 : pid_;
    for (int tries = 0; tries < 500 && (target_ == 0 || !Sleeps(target_)); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (forks) target_ = FirstChild(pid_);
    }
  }
  ~Started() {
    kill(pid_, SIGKILL);
    if (target_ > 0 && target_ != pid_) kill(target_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Running sleep, so its namespaces and root are those it runs with.
  bool Runs() const { return target_ > 0 && Sleeps(target_); }
  std::string Pid() const { return std::to_string(target_); }

 private:
  static bool Sleeps(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return std::getline(comm, name) && name == "sleep";
  }
  static pid_t FirstChild(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    return children >> child ? child : 0;
  }
  pid_t pid_ = -1;
  pid_t target_ = 0;
};

TEST(ProcessPlace, OfThisProcessAndOfAChildIsTheCallers) {
  EXPECT_TRUE(SharesCallersPlace(std::to_string(getpid())));
  const Started child({"sleep", "60"}, false);
  ASSERT_TRUE(child.Runs());
  EXPECT_TRUE(SharesCallersPlace(child.Pid()));
}

// As a service the service manager sandboxes: its mounts are its own, its root is the caller's.
TEST(ProcessPlace, OfAProcessWithMountsOfItsOwnIsTheCallers) {
  const Started sandboxed(Unshare({"--mount"}, {"sleep", "60"}), false);
  ASSERT_TRUE(sandboxed.Runs());
  EXPECT_TRUE(SharesCallersPlace(sandboxed.Pid()));
}

TEST(ProcessPlace, OfAProcessInAPidNamespaceOfItsOwnIsAnother) {
  const Started contained(Unshare({"--pid", "--fork"}, {"sleep", "60"}), true);
  ASSERT_TRUE(contained.Runs());
  EXPECT_FALSE(SharesCallersPlace(contained.Pid()));
}

TEST(ProcessPlace, OfAProcessUnderARootOfItsOwnIsAnother) {
  const RootFolder root;
  ASSERT_FALSE(root.Path().empty());
  const Started contained(Unshare({"--mount", "--root=" + root.Path()}, {"/bin/sleep", "60"}), false);
  ASSERT_TRUE(contained.Runs());
  EXPECT_FALSE(SharesCallersPlace(contained.Pid()));
}

struct StatusRow : ZrkTest::Row {
  std::string text;
  bool nested;
};

class NestedPidNamespaces : public ::testing::TestWithParam<StatusRow> {};

TEST_P(NestedPidNamespaces, AreThoseOfMoreThanOneId) {
  EXPECT_EQ(InNestedPidNamespace(GetParam().text), GetParam().nested);
}

INSTANTIATE_TEST_SUITE_P(Texts, NestedPidNamespaces,
                         ::testing::Values(StatusRow{"OneId", "Name:\tcupsd\nNSpid:\t3796\n", false},
                                           StatusRow{"TwoIds", "Name:\tcupsd\nNSpid:\t3796\t1\n", true},
                                           StatusRow{"ThreeIds", "NSpid:\t3796\t52\t1\n", true},
                                           StatusRow{"NoLine", "Name:\tcupsd\n", false}),
                         ZrkTest::RowName());

}  // namespace
}  // namespace AgentUnix::Posix
