/*
 * Runs a program with its standard output connected to a pipe, a socket or a file that a callback
 * in the test reads. The run opens the descriptors, forks, and lets a thread feed standard input
 * when the spec names no input file. With a pipe or socket the callback reads while the program
 * runs and the wait for its end comes after; with a file the order is reversed. Standard error
 * goes to a scratch file, read back once the program has ended.
 */
#include "OutputReaderRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Files.h"

namespace ZrkTest {
namespace {

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// lists are built before the fork, since allocating memory in the child is not async-signal-safe.
std::vector<char*> NullTerminated(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

int OpenOrThrow(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

// In the forked child: only async-signal-safe calls until exec. SIGPIPE goes back to its
// default, so a program that does not ignore it itself dies of it.
[[noreturn]] void ExecChild(const ProcessSpec& spec, int input, int output, int errors, char** argv, char** envp) {
  // dup2 leaves close-on-exec off on the copies, so 0, 1 and 2 survive the exec while the
  // originals close.
  dup2(input, 0);
  dup2(output, 1);
  dup2(errors, 2);
  umask(spec.umask);
  signal(SIGPIPE, SIG_DFL);
  execve(spec.program.c_str(), argv, envp);
  // Reached only when execve fails; the test then sees exit status 127.
  _exit(127);
}

// The two ends of the program's standard output: the test's and the program's.
struct OutputEnds {
  int test = -1;
  int program = -1;
};

OutputEnds OpenOutput(OutputTo output, const std::string& filePath) {
  int fds[2];
  switch (output) {
    case OutputTo::Pipe:
      if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
      return {fds[0], fds[1]};
    case OutputTo::Socket:
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
      }
      return {fds[0], fds[1]};
    case OutputTo::File:
      // No test end here: the file is opened again for reading after the program has ended.
      return {-1, OpenOrThrow(filePath, O_WRONLY | O_CREAT | O_TRUNC)};
  }
  throw std::logic_error("unknown output");
}

// Gives the bytes to the pipe from a thread of its own, then closes it. A program that stops
// reading early ends the feeding with a failed write once it has ended.
std::thread FeedInput(int fd, const std::string& bytes) {
  // The bytes are captured by reference, so the thread must be joined before the caller's spec
  // goes away.
  return std::thread([fd, &bytes] {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  });
}

void Await(ReaderRunResult& result, std::chrono::milliseconds timeout) {
  // The time counts from this call: for a pipe or socket, the reader's own time is not part of it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(result.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "program " << result.pid << " still running after " << timeout.count() << " ms; killed";
      kill(result.pid, SIGKILL);
      // Reaps the killed child, so the result tells signal SIGKILL.
      waitpid(result.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

}  // namespace

ReaderRunResult RunWithOutputReader(const ProcessSpec& spec, const std::function<void(int fd)>& reader,
                                    OutputTo outputTo, std::chrono::milliseconds timeout) {
  // Without this, a feeder writing to a program that has ended would kill the test process instead
  // of getting a failed write.
  signal(SIGPIPE, SIG_IGN);
  const std::string scratch = ScratchFolder() + "/run-" + std::to_string(getpid());
  const std::string errorsPath = scratch + "-stderr";
  const std::string outputPath = scratch + "-stdout";
  int inputFeed = -1;
  int input = -1;
  if (spec.inputFile) {
    input = OpenOrThrow(*spec.inputFile, O_RDONLY);
  } else {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    input = fds[0];
    inputFeed = fds[1];
  }
  const int errors = OpenOrThrow(errorsPath, O_WRONLY | O_CREAT | O_TRUNC);
  const OutputEnds output = OpenOutput(outputTo, outputPath);
  auto argv = NullTerminated(spec.arguments);
  auto envp = NullTerminated(spec.environment);

  ReaderRunResult result;
  result.pid = fork();
  if (result.pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (result.pid == 0) ExecChild(spec, input, output.program, errors, argv.data(), envp.data());
  // The parent's copies must go: while it held the output's program end the reader would never see
  // the end of the stream, and while it held the input's read end the feeder could block for good.
  close(input);
  close(errors);
  close(output.program);
  std::thread feeder;
  if (inputFeed >= 0) feeder = FeedInput(inputFeed, spec.input);

  if (outputTo == OutputTo::File) {
    // Reading a file does not wait for a writer, so the program must be finished first.
    Await(result, timeout);
    const int file = OpenOrThrow(outputPath, O_RDONLY);
    reader(file);
    close(file);
    unlink(outputPath.c_str());
  } else {
    reader(output.test);
    // Closed before the wait, so a program still writing gets an error instead of blocking on a
    // full buffer until the timeout.
    close(output.test);
    Await(result, timeout);
  }
  if (feeder.joinable()) feeder.join();
  result.errors = ReadFile(errorsPath);
  unlink(errorsPath.c_str());
  return result;
}

ssize_t ReadWithin(int fd, char* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  pollfd ready{fd, POLLIN, 0};
  const int count = poll(&ready, 1, static_cast<int>(timeout.count()));
  // Only the wait for the first bytes is limited; a closed stream also ends the poll, and read
  // then returns 0.
  if (count <= 0) return -1;
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool WritersGone(int fd) {
  pollfd state{fd, POLLIN, 0};
  // Asks without waiting. A pipe reports POLLHUP once its last write end is closed, even with
  // bytes still unread in it.
  return poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0;
}

}  // namespace ZrkTest
