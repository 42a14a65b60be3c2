// The intake and write-out of the job data inside the process: the chunks ReadStdIn makes,
// the named input file, writing to a slow reader, and handing pages to a pipe.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Files.h"
#include "Pipe.h"
#include "ProductPrinters.h"
#include "RandomJobData.h"
#include "RowName.h"

#include "filter/CUPSMonitorException.h"
#include "filter/ChunkWriter.h"
#include "filter/StdIn.h"

using namespace AgentUnix;
using ::testing::ElementsAreArray;
using ZrkTest::Pipe;

namespace {

// The intake reads standard input in chunks of 24 MiB; the other tests take the size from the
// product, this one states it.
constexpr std::size_t chunkSize = 25165824;

std::vector<std::size_t> ChunkSizes(const MultiPartBuffer& buffer) {
  std::vector<std::size_t> sizes;
  for (const Chunk& chunk : buffer.Parts) sizes.push_back(chunk.size());
  return sizes;
}

std::string Joined(const MultiPartBuffer& buffer) {
  std::string bytes;
  for (const Chunk& chunk : buffer.Parts) bytes.append(chunk.data(), chunk.size());
  return bytes;
}

// Puts the descriptor in the place of a standard stream of the process for the scope, and
// takes the stream back after.
class StreamFrom {
 public:
  StreamFrom(int stream, int fd) : stream_(stream), saved_(dup(stream)) {
    std::fflush(stdout);
    dup2(fd, stream_);
    std::clearerr(stdin);
  }
  ~StreamFrom() {
    dup2(saved_, stream_);
    close(saved_);
    std::clearerr(stdin);
  }
  StreamFrom(const StreamFrom&) = delete;
  StreamFrom& operator=(const StreamFrom&) = delete;

 private:
  int stream_;
  int saved_;
};

// Writes the bytes into the pipe in small pieces from a thread of its own, then closes it.
std::thread FeedInPieces(Pipe& pipe, const std::string& bytes) {
  return std::thread([&pipe, &bytes] {
    constexpr std::size_t piece = 65536;
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(pipe.write, bytes.data() + at, std::min(piece, bytes.size() - at));
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    pipe.CloseWrite();
  });
}

struct ChunkCase : ZrkTest::Row {
  std::size_t inputSize;
  std::vector<std::size_t> chunkSizes;
};

class ReadStdInTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ReadStdInTest, CutsTheInputIntoChunksEndingWithAnEmptyOne) {
  const std::string input = ZrkTest::RandomJobData(GetParam().inputSize);
  Pipe pipe;
  std::thread feeder = FeedInPieces(pipe, input);
  std::unique_ptr<MultiPartBuffer> buffer;
  {
    StreamFrom redirect(STDIN_FILENO, pipe.read);
    buffer = ReadStdIn();
  }
  feeder.join();

  ASSERT_NE(buffer, nullptr);
  EXPECT_THAT(ChunkSizes(*buffer), ElementsAreArray(GetParam().chunkSizes));
  EXPECT_EQ(buffer->TotalSize, input.size());
  EXPECT_TRUE(Joined(*buffer) == input) << "the chunks do not hold the input in order";
}

INSTANTIATE_TEST_SUITE_P(Intake, ReadStdInTest,
                         ::testing::Values(ChunkCase{"Bytes0", 0, {0}}, ChunkCase{"Bytes10", 10, {10, 0}},
                                           ChunkCase{"Bytes25165824", chunkSize, {chunkSize, 0}},
                                           ChunkCase{"Bytes25165825", chunkSize + 1, {chunkSize, 1, 0}},
                                           ChunkCase{"Bytes50331651", 2 * chunkSize + 3, {chunkSize, chunkSize, 3, 0}}),
                         ZrkTest::RowName());

TEST(ReadStdIn, ReadErrorThrowsTheFilterException) {
  const int folder = open(ZrkTest::ScratchFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  StreamFrom redirect(STDIN_FILENO, folder);
  close(folder);
  try {
    ReadStdIn();
    FAIL() << "reading a folder as standard input did not throw";
  } catch (const CUPSMonitorException& error) {
    EXPECT_STREQ(error.what(), "Failed to read stdin");
  }
}

class ReadInputFileTest : public ::testing::Test {
 protected:
  std::string Scratch(const std::string& name) const {
    return ZrkTest::ScratchFolder() + "/zrk-intake-" + std::to_string(getpid()) + "-" + name;
  }
};

TEST_F(ReadInputFileTest, FileBecomesOneChunkOfItsLength) {
  for (const std::size_t size : {std::size_t{1000}, std::size_t{0}}) {
    SCOPED_TRACE(size);
    const std::string content = ZrkTest::RandomJobData(size);
    const std::string path = Scratch("file-" + std::to_string(size));
    ZrkTest::WriteFile(path, content);

    const auto buffer = ReadInputFile(path);
    unlink(path.c_str());

    ASSERT_NE(buffer, nullptr);
    EXPECT_THAT(ChunkSizes(*buffer), ElementsAreArray({size}));
    EXPECT_EQ(buffer->TotalSize, size);
    EXPECT_TRUE(Joined(*buffer) == content);
  }
}

// What reading the named input threw: its kind and text.
struct Refusal {
  std::optional<InputFileError::Kind> kind;
  std::string text;
};

Refusal RefusalOf(const std::string& path) {
  try {
    ReadInputFile(path);
  } catch (const InputFileError& error) {
    return {error.WhatFailed(), error.what()};
  }
  return {};
}

TEST_F(ReadInputFileTest, MissingFileCannotBeOpened) {
  for (const std::string& path : {Scratch("missing"), std::string()}) {
    SCOPED_TRACE(path);
    const Refusal refusal = RefusalOf(path);
    EXPECT_EQ(refusal.kind, InputFileError::Kind::CannotOpen);
    EXPECT_EQ(refusal.text, "Cannot open " + path + ": No such file or directory");
  }
}

// A named pipe with no writer, a folder, a device that never ends: none has a length, and
// none is waited on or read.
TEST_F(ReadInputFileTest, InputWithoutLengthThrowsWithoutWaitingForAWriter) {
  const std::string pipePath = Scratch("fifo");
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  const std::string zeroLink = Scratch("zero");
  ASSERT_EQ(symlink("/dev/zero", zeroLink.c_str()), 0);
  for (const std::string& path : {pipePath, ZrkTest::ScratchFolder(), zeroLink}) {
    SCOPED_TRACE(path);
    const Refusal refusal = RefusalOf(path);
    EXPECT_EQ(refusal.kind, InputFileError::Kind::NoLength);
    EXPECT_EQ(refusal.text, "Cannot tell the length of " + path + ": it is not a regular file");
  }
  unlink(pipePath.c_str());
  unlink(zeroLink.c_str());
}

// --- Write-out ------------------------------------------------------------------------------

void Interrupted(int) {}

// Interrupts a thread again and again with a signal whose handler does not restart system
// calls, so its blocking writes end early: partly done, or with EINTR.
class Interrupter {
 public:
  explicit Interrupter(pthread_t target) {
    struct sigaction action = {};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &previous_);
    thread_ = std::thread([this, target] {
      while (!stop_) {
        pthread_kill(target, SIGUSR1);
        ++sent_;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~Interrupter() {
    stop_ = true;
    thread_.join();
    sigaction(SIGUSR1, &previous_, nullptr);
  }
  Interrupter(const Interrupter&) = delete;
  Interrupter& operator=(const Interrupter&) = delete;

  int Sent() const { return sent_; }

 private:
  struct sigaction previous_ = {};
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

// The two writers of chunks: to any descriptor, and the job data to standard output, which
// hands a pipe the pages.
struct WriterCase : ZrkTest::Row {
  int (*write)(int fd, const MultiPartBuffer& buffer);
};

int ToTheDescriptor(int fd, const MultiPartBuffer& buffer) { return WriteChunks(fd, buffer); }

int ToStandardOutput(int fd, const MultiPartBuffer& buffer) {
  StreamFrom redirect(STDOUT_FILENO, fd);
  return WriteJobData(buffer);
}

class WriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterTest, SlowReaderAndInterruptionsGetEveryByte) {
  signal(SIGPIPE, SIG_IGN);
  MultiPartBuffer buffer;
  std::string expected;
  for (const std::size_t size : {std::size_t{3} << 20, std::size_t{1}, std::size_t{700000}, std::size_t{0}}) {
    const std::string bytes = ZrkTest::RandomJobData(size);
    Chunk& chunk = buffer.Parts.emplace_back(bytes.begin(), bytes.end());
    buffer.TotalSize += chunk.size();
    expected += bytes;
  }
  Pipe pipe;
  std::string received;
  std::thread reader([&] {
    char block[4096];
    for (ssize_t n; (n = read(pipe.read, block, sizeof block)) > 0;) {
      received.append(block, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });

  int error = -1;
  int interruptions = 0;
  {
    Interrupter interrupter(pthread_self());
    error = GetParam().write(pipe.write, buffer);
    interruptions = interrupter.Sent();
  }
  pipe.CloseWrite();
  reader.join();

  EXPECT_EQ(error, 0);
  EXPECT_GT(interruptions, 0);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "bytes were lost or reordered on the way out";
}

TEST_P(WriterTest, ReaderGoneGivesTheError) {
  signal(SIGPIPE, SIG_IGN);
  MultiPartBuffer buffer;
  buffer.Parts.emplace_back(10, 'x');
  buffer.TotalSize = 10;
  Pipe pipe;
  pipe.CloseRead();

  EXPECT_EQ(GetParam().write(pipe.write, buffer), EPIPE);
}

INSTANTIATE_TEST_SUITE_P(WriteOut, WriterTest,
                         ::testing::Values(WriterCase{"WriteChunks", ToTheDescriptor},
                                           WriterCase{"WriteJobDataToAPipe", ToStandardOutput}),
                         ZrkTest::RowName());

// Makes one system call fail with the error for the rest of this process's life.
void RefuseSystemCall(int number, int error) {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    _exit(100);
  }
}

// Fills memory the process takes after the write-out, from the heap and from new mappings,
// the way later work would reuse what the job data's memory was.
void ScribbleOverFreshMemory() {
  for (const std::size_t size : {std::size_t{16}, std::size_t{5000}, std::size_t{40000}, std::size_t{1} << 20}) {
    for (int i = 0; i < 8; ++i) {
      void* block = std::malloc(size);
      if (block != nullptr) std::memset(block, 0xAA, size);  // left allocated on purpose
      // NOLINTNEXTLINE(clang-analyzer-unix.Malloc): the block stays allocated, as later work would keep it
      void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapped != MAP_FAILED) std::memset(mapped, 0xAA, size);
    }
  }
}

struct HandOverCase : ZrkTest::Row {
  int refusedError;  // what vmsplice fails with, or 0 where the system allows it
};

class WriteJobDataTest : public ::testing::TestWithParam<HandOverCase> {};

// In a child process with standard output on a pipe nobody reads yet: the job data is written
// out, its buffer freed and the memory used again, and only then, after the child's end, is
// the pipe read. What comes out must be the job data as it was.
TEST_P(WriteJobDataTest, PipeReadAfterTheEndGetsTheJobAsItWas) {
  const std::vector<std::size_t> sizes = {10, 5000, 40000, 1, 0};  // on 14 pages: fits in any pipe
  std::string expected;
  for (const std::size_t size : sizes) expected += ZrkTest::RandomJobData(size);
  Pipe pipe;
  fcntl(pipe.write, F_SETPIPE_SZ, 1 << 20);  // room to spare, where the system allows it

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipe.write, STDOUT_FILENO);
    if (GetParam().refusedError != 0) RefuseSystemCall(SYS_vmsplice, GetParam().refusedError);
    auto buffer = std::make_unique<MultiPartBuffer>();
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
      buffer->Parts.emplace_back(expected.begin() + at, expected.begin() + at + size);
      buffer->TotalSize += size;
      at += size;
    }
    const int error = WriteJobData(*buffer);
    buffer.reset();
    ScribbleOverFreshMemory();
    _exit(error);
  }
  pipe.CloseWrite();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::string received;
  char block[4096];
  for (ssize_t n; (n = read(pipe.read, block, sizeof block)) > 0;) received.append(block, static_cast<std::size_t>(n));

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the errno of the write-out, or 100: no system call filter";
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "bytes passed on changed after the write-out";
}

INSTANTIATE_TEST_SUITE_P(WriteOut, WriteJobDataTest,
                         ::testing::Values(HandOverCase{"PagesHandedOver", 0},
                                           HandOverCase{"HandOverNotPermitted", EPERM},
                                           HandOverCase{"HandOverNotImplemented", ENOSYS}),
                         ZrkTest::RowName());

}  // namespace
