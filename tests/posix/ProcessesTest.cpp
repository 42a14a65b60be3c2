// The process list names every process /proc shows, and nothing else of /proc; a process's users
// are read from its status file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RowName.h"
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

// A user's program that made itself setuid root has real and effective users apart.
struct StatusCase : ZrkTest::Row {
  std::string text;
  bool read;
  uid_t real;
  uid_t effective;
};

class UsersInStatusTable : public ::testing::TestWithParam<StatusCase> {};

TEST_P(UsersInStatusTable, AreTheRealAndEffectiveOfTheUidLine) {
  const std::optional<ProcessUsers> users = UsersInStatus(GetParam().text);
  ASSERT_EQ(users.has_value(), GetParam().read);
  if (!users) return;
  EXPECT_EQ(users->real, GetParam().real);
  EXPECT_EQ(users->effective, GetParam().effective);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UsersInStatusTable,
    ::testing::Values(StatusCase{"Root", "Name:\tcupsd\nUid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\n", true, 0, 0},
                      StatusCase{"RealAndEffectiveApart", "Uid:\t1000\t0\t0\t0\n", true, 1000, 0},
                      StatusCase{"EffectiveAlone", "Uid:\t0\t65534\t65534\t65534\n", true, 0, 65534},
                      StatusCase{"NoUidLine", "Name:\tcupsd\nGid:\t0\t0\t0\t0\n", false, 0, 0},
                      StatusCase{"UidLineNotANumber", "Uid:\tx\t0\n", false, 0, 0},
                      StatusCase{"UidWordInsideALine", "Name:\tUid: 0 0\n", false, 0, 0}),
    ZrkTest::RowName());

}  // namespace
}  // namespace AgentUnix::Posix
