// The descriptor owner closes what it holds exactly once: a second close would hit whatever the
// process opened since under the same number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "posix/Descriptor.h"

namespace AgentUnix::Posix {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// A pipe's two ends; the test hands the reading end to an owner and keeps the writing end.
class DescriptorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe2(ends_, O_CLOEXEC), 0); }
  void TearDown() override {
    close(ends_[1]);
    if (reused_ >= 0) close(reused_);
  }
  // A new descriptor under the number the owner held, once the owner has closed it: what a
  // second close by mistake would take away.
  int ReuseNumberOf(int fd) {
    reused_ = fcntl(ends_[1], F_DUPFD_CLOEXEC, fd);
    return reused_;
  }
  int ends_[2] = {-1, -1};
  int reused_ = -1;
};

TEST_F(DescriptorTest, ClosesOnceAfterAMove) {
  const int fd = ends_[0];
  std::optional<Descriptor> first(std::in_place, fd);
  {
    const Descriptor second(std::move(*first));
    EXPECT_EQ(second.Get(), fd);
    EXPECT_FALSE(first->IsOpen()) << "the one moved from still holds the descriptor";
    EXPECT_TRUE(IsOpen(fd)) << "the move closed the descriptor";
  }
  EXPECT_FALSE(IsOpen(fd)) << "the owner it was moved to did not close it";
  ASSERT_EQ(ReuseNumberOf(fd), fd);
  first.reset();
  EXPECT_TRUE(IsOpen(fd)) << "the one moved from closed the number again";
}

TEST_F(DescriptorTest, AssignmentClosesWhatItHeldAndTakesTheOther) {
  const int other = fcntl(ends_[1], F_DUPFD_CLOEXEC, 0);
  ASSERT_GE(other, 0);
  Descriptor holder(ends_[0]);
  Descriptor giver(other);
  holder = std::move(giver);
  EXPECT_FALSE(IsOpen(ends_[0])) << "what the owner held before stays open";
  EXPECT_EQ(holder.Get(), other);
  // The owner moved from is what is looked at here.
  EXPECT_FALSE(giver.IsOpen());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_TRUE(IsOpen(other));
}

TEST_F(DescriptorTest, ClosedEarlyItClosesNothingMore) {
  const int fd = ends_[0];
  {
    Descriptor owner(fd);
    EXPECT_EQ(owner.Close(), 0);
    EXPECT_FALSE(IsOpen(fd));
    ASSERT_EQ(ReuseNumberOf(fd), fd);
    EXPECT_EQ(owner.Close(), 0);
  }
  EXPECT_TRUE(IsOpen(fd)) << "a closed owner closed the number again";
}

TEST_F(DescriptorTest, ReleasedItIsLeftOpen) {
  const int fd = ends_[0];
  {
    Descriptor owner(fd);
    EXPECT_EQ(owner.Release(), fd);
  }
  EXPECT_TRUE(IsOpen(fd));
  close(fd);
}

TEST_F(DescriptorTest, ClosingOnTheWayOutKeepsTheCauseOfAFailure) {
  {
    const Descriptor owner(ends_[0]);
    errno = ENOSPC;
  }
  EXPECT_EQ(errno, ENOSPC);
}

TEST(DescriptorOfAFailedOpen, HoldsNothing) {
  const Descriptor owner(open("/nonexistent/zrk-posix-test", O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(owner.IsOpen());
}

}  // namespace
}  // namespace AgentUnix::Posix
