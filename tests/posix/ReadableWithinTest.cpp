// The wait for something to read ends at once when bytes or the end are there, and otherwise at
// its time, not before: a signal the process handles does not end it early.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <chrono>

#include "Pipe.h"
#include "RowName.h"
#include "posix/ReadableWithin.h"

namespace AgentUnix::Posix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long the wait took, in milliseconds, and what it said.
struct Waited {
  bool readable;
  double milliseconds;
};

Waited WaitOn(int fd, std::chrono::milliseconds time) {
  const auto start = Clock::now();
  const bool readable = ReadableWithin(fd, time);
  return {readable, std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
}

struct PipeState : ZrkTest::Row {
  bool bytesWritten;
  bool writerClosed;
  bool readable;
};

class ReadableWithinTest : public testing::TestWithParam<PipeState> {};

TEST_P(ReadableWithinTest, SaysWhetherAReadWouldWait) {
  ZrkTest::Pipe pipe;
  if (GetParam().bytesWritten) {
    ASSERT_EQ(write(pipe.write, "x", 1), 1);
  }
  if (GetParam().writerClosed) pipe.CloseWrite();

  const Waited waited = WaitOn(pipe.read, 300ms);

  EXPECT_EQ(waited.readable, GetParam().readable);
  if (GetParam().readable) {
    EXPECT_LT(waited.milliseconds, 100.0) << "at once";
  } else {
    EXPECT_GE(waited.milliseconds, 299.0) << "the whole time";
  }
}

INSTANTIATE_TEST_SUITE_P(Pipes, ReadableWithinTest,
                         testing::Values(PipeState{"Bytes", true, false, true},
                                         PipeState{"BytesThenTheEnd", true, true, true},
                                         PipeState{"TheEnd", false, true, true},
                                         PipeState{"Nothing", false, false, false}),
                         ZrkTest::RowName());

void Handled(int /*signal*/) {}

// SIGALRM every 50 ms, handled without restarting calls, for as long as it lives.
class FrequentAlarms {
 public:
  FrequentAlarms() {
    struct sigaction handled = {};
    handled.sa_handler = Handled;
    sigemptyset(&handled.sa_mask);
    sigaction(SIGALRM, &handled, &before_);
    const itimerval every{{0, 50000}, {0, 50000}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~FrequentAlarms() {
    const itimerval none{};
    setitimer(ITIMER_REAL, &none, nullptr);
    sigaction(SIGALRM, &before_, nullptr);
  }
  FrequentAlarms(const FrequentAlarms&) = delete;
  FrequentAlarms& operator=(const FrequentAlarms&) = delete;

 private:
  struct sigaction before_ = {};
};

TEST(ReadableWithinSignals, HandledSignalsDoNotEndTheWaitEarly) {
  ZrkTest::Pipe pipe;
  Waited waited{};
  {
    const FrequentAlarms alarms;
    waited = WaitOn(pipe.read, 400ms);
  }
  EXPECT_FALSE(waited.readable);
  EXPECT_GE(waited.milliseconds, 399.0);
}

}  // namespace
}  // namespace AgentUnix::Posix
