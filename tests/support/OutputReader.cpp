/*
 * Runs a program with its standard output on a pipe, a socket or a scratch file, and hands the
 * other end to the test's reader. With a pipe or socket the reader runs beside the program and the
 * wait comes after; with a file the order is reversed.
 */
#include "OutputReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Files.h"

namespace ZrkTest {
namespace {

int OpenOrThrow(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return fd;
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
      // Close-on-exec keeps the test's end out of the program, which would otherwise hold a reader
      // of its own output and never see that the test's has gone.
      if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
      return {fds[0], fds[1]};
    case OutputTo::Socket:
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
      }
      return {fds[0], fds[1]};
    case OutputTo::File:
      return {-1, OpenOrThrow(filePath, O_WRONLY | O_CREAT | O_TRUNC)};
  }
  throw std::logic_error("unknown output");
}

}  // namespace

ProcessResult RunWithOutputReader(const ProcessSpec& spec, const std::function<void(int fd)>& reader, OutputTo outputTo,
                                  std::chrono::milliseconds timeout) {
  const std::string outputPath = ScratchFolder() + "/run-" + std::to_string(getpid()) + "-stdout";
  const OutputEnds output = OpenOutput(outputTo, outputPath);
  ProcessSpec withOutput = spec;
  withOutput.outputFd = output.program;
  Child child(withOutput);
  // Only the program holds the writing end now, so the reader sees the end when the program ends.
  close(output.program);
  if (outputTo == OutputTo::File) {
    ProcessResult result = child.Wait(timeout);
    const int file = OpenOrThrow(outputPath, O_RDONLY);
    reader(file);
    close(file);
    unlink(outputPath.c_str());
    return result;
  }
  // Reading comes before the wait, since a program that fills the pipe stops until someone reads.
  // Closing comes before it too, so that a program still writing after the reader returned gets an
  // error and does not hang.
  reader(output.test);
  close(output.test);
  return child.Wait(timeout);
}

ssize_t ReadWithin(int fd, char* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  pollfd ready{fd, POLLIN, 0};
  const int count = poll(&ready, 1, static_cast<int>(timeout.count()));
  // 0 is a timeout and -1 a failed poll; the caller sees -1 for both.
  if (count <= 0) return -1;
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool WritersGone(int fd) {
  pollfd state{fd, POLLIN, 0};
  // poll reports POLLHUP unasked, and does so even while unread bytes remain.
  return poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0;
}

}  // namespace ZrkTest
