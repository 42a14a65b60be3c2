// The process list names every process /proc shows, and nothing else of /proc.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "posix/Processes.h"

namespace AgentUnix::Posix {
namespace {

bool Lists(const std::vector<std::string>& pids, pid_t pid) {
  return std::find(pids.begin(), pids.end(), std::to_string(pid)) != pids.end();
}

// Children that wait until they are killed: processes known to be there while the list is made.
class ProcessesTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int count = 0; count < 3; ++count) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (;;) pause();
      }
      children_.push_back(child);
    }
  }
  void TearDown() override {
    for (const pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  std::vector<pid_t> children_;
};

TEST_F(ProcessesTest, ListsThisProcessItsChildrenAndTheFirst) {
  const std::vector<std::string> pids = ProcessIds();
  EXPECT_TRUE(Lists(pids, getpid()));
  for (const pid_t child : children_) EXPECT_TRUE(Lists(pids, child)) << "child " << child << " is missing";
  EXPECT_TRUE(Lists(pids, 1)) << "process 1 is missing";
}

TEST_F(ProcessesTest, ListsOnlyProcessesEachOnce) {
  std::vector<std::string> pids = ProcessIds();
  for (const std::string& pid : pids) {
    EXPECT_FALSE(pid.empty());
    EXPECT_EQ(pid.find_first_not_of("0123456789"), std::string::npos) << pid;
  }
  std::sort(pids.begin(), pids.end());
  EXPECT_EQ(std::adjacent_find(pids.begin(), pids.end()), pids.end());
}

TEST(ProcessFolder, IsTheProcessFolderOfProc) { EXPECT_EQ(ProcessFolder("812"), "/proc/812"); }

}  // namespace
}  // namespace AgentUnix::Posix
