#include "OutputReaderRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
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
  dup2(input, 0);
  dup2(output, 1);
  dup2(errors, 2);
  umask(spec.umask);
  signal(SIGPIPE, SIG_DFL);
  execve(spec.program.c_str(), argv, envp);
  _exit(127);
}

void Await(ReaderRunResult& result, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(result.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "program " << result.pid << " still running after " << timeout.count() << " ms; killed";
      kill(result.pid, SIGKILL);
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
                                    std::chrono::milliseconds timeout) {
  signal(SIGPIPE, SIG_IGN);
  const std::string errorsPath = ScratchFolder() + "/stderr-" + std::to_string(getpid());
  const int input = OpenOrThrow(spec.inputFile.value_or("/dev/null"), O_RDONLY);
  const int errors = OpenOrThrow(errorsPath, O_WRONLY | O_CREAT | O_TRUNC);
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  auto argv = NullTerminated(spec.arguments);
  auto envp = NullTerminated(spec.environment);

  ReaderRunResult result;
  result.pid = fork();
  if (result.pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (result.pid == 0) ExecChild(spec, input, output[1], errors, argv.data(), envp.data());
  close(input);
  close(errors);
  close(output[1]);

  reader(output[0]);
  close(output[0]);
  Await(result, timeout);
  result.errors = ReadFile(errorsPath);
  unlink(errorsPath.c_str());
  return result;
}

ssize_t ReadWithin(int fd, char* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  pollfd ready{fd, POLLIN, 0};
  const int count = poll(&ready, 1, static_cast<int>(timeout.count()));
  if (count <= 0) return -1;
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace ZrkTest
