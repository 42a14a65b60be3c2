// The write-all loop goes on until every byte is out: through short writes and interrupted calls,
// and stops at the first real failure with its errno.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "posix/WriteAll.h"

namespace AgentUnix::Posix {
namespace {

// What the stand-in transfers did, per thread: a transfer is a plain function, as write(2) is.
thread_local int calls = 0;
thread_local std::string taken;

void Forget() {
  calls = 0;
  taken.clear();
}

// At most three bytes a call, and every other call interrupted by a signal before it moves any.
ssize_t Dribble(int, const char* data, std::size_t size) {
  if (++calls % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  const std::size_t moved = std::min<std::size_t>(size, 3);
  taken.append(data, moved);
  return static_cast<ssize_t>(moved);
}

// Takes ten bytes, then the disk is full.
ssize_t FillsUp(int, const char* data, std::size_t size) {
  ++calls;
  if (taken.size() >= 10) {
    errno = ENOSPC;
    return -1;
  }
  const std::size_t moved = std::min<std::size_t>(size, 10 - taken.size());
  taken.append(data, moved);
  return static_cast<ssize_t>(moved);
}

ssize_t TakesNothing(int, const char*, std::size_t) {
  ++calls;
  return 0;
}

std::string Bytes(std::size_t size) {
  std::string bytes;
  for (std::size_t at = 0; at < size; ++at) bytes += static_cast<char>('a' + at % 26);
  return bytes;
}

TEST(WriteAll, GoesOnAfterShortWritesAndInterruptions) {
  Forget();
  const std::string bytes = Bytes(1000);
  EXPECT_EQ(WriteAll(-1, bytes.data(), bytes.size(), Dribble), 0);
  EXPECT_EQ(taken, bytes);
}

TEST(WriteAll, StopsAtTheFirstFailureWithItsErrno) {
  Forget();
  const std::string bytes = Bytes(100);
  EXPECT_EQ(WriteAll(-1, bytes.data(), bytes.size(), FillsUp), ENOSPC);
  EXPECT_EQ(taken, bytes.substr(0, 10));
  EXPECT_EQ(calls, 2) << "it tried again after a failure that was no interruption";
}

TEST(WriteAll, ACallThatTakesNothingEndsItAsAFailure) {
  Forget();
  EXPECT_EQ(WriteAll(-1, "abc", 3, TakesNothing), EIO);
  EXPECT_EQ(calls, 1);
}

TEST(WriteAll, NothingToWriteCallsNothing) {
  Forget();
  EXPECT_EQ(WriteAll(-1, "", 0, TakesNothing), 0);
  EXPECT_EQ(calls, 0);
}

TEST(WriteAll, WritesThroughARealPipe) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const std::string bytes = Bytes(4096);
  EXPECT_EQ(WriteAll(ends[1], bytes.data(), bytes.size()), 0);
  close(ends[1]);
  std::string readBack(bytes.size() + 1, '\0');
  std::size_t got = 0;
  for (ssize_t count = 0; (count = read(ends[0], readBack.data() + got, readBack.size() - got)) > 0;) {
    got += static_cast<std::size_t>(count);
  }
  close(ends[0]);
  readBack.resize(got);
  EXPECT_EQ(readBack, bytes);
}

TEST(WriteAll, ToADescriptorThatIsNotOpenFailsWithItsErrno) { EXPECT_EQ(WriteAll(-1, "abc", 3), EBADF); }

}  // namespace
}  // namespace AgentUnix::Posix
