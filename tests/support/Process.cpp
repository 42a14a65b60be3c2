/*
 * Starts a program with fork and execve, feeds it its input, and collects what it writes and how
 * it ends. The constructor forks and hands the parent's pipe ends to a thread running
 * ServeStreams, which appends what it reads to output_ and errors_ under mutex_ and wakes waiters
 * through changed_. Wait reaps the process, joins that thread and only then moves the texts into
 * the result, which it keeps for later calls.
 */
#include "Process.h"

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

#include "LogLines.h"
#include "Pipe.h"

namespace ZrkTest {
namespace {

// The entries point into the given strings, which must stay alive and unchanged until exec. Two
// texts give three entries, because execve finds the end of the list by its null pointer.
std::vector<char*> NullTerminated(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const auto& text : texts) {
    pointers.push_back(const_cast<char*>(text.c_str()));
  }
  pointers.push_back(nullptr);
  return pointers;
}

// In the forked child: only async-signal-safe calls until exec.
[[noreturn]] void ExecChild(const ProcessSpec& spec, const Pipe& in, const Pipe& out, const Pipe& err, char** argv,
                            char** envp) {
  if (spec.inputFile) {
    const int fd = open(spec.inputFile->c_str(), O_RDONLY);
    if (fd < 0) {
      _exit(127);
    }
    dup2(fd, 0);
  } else {
    dup2(in.read, 0);
  }
  dup2(spec.outputFd >= 0 ? spec.outputFd : out.write, 1);
  dup2(spec.errorFd >= 0 ? spec.errorFd : err.write, 2);
  umask(spec.umask);
  // The parent ignores SIGPIPE, and an ignored signal stays ignored across execve, so the program
  // would otherwise see failed writes instead of the signal.
  signal(SIGPIPE, SIG_DFL);
  execve(spec.program.c_str(), argv, envp);
  // Reached only when execve fails. _exit skips the exit handlers and the buffered output the
  // child copied from the test.
  _exit(127);
}

std::string Ending(const ProcessResult& result) {
  if (result.signal != 0) {
    return "was ended by signal " + std::to_string(result.signal) + " (" + strsignal(result.signal) + ")";
  }
  return "ended with status " + std::to_string(result.exitStatus);
}

std::string Summary(const ProcessResult& result) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  const std::string program = result.program.substr(result.program.rfind('/') + 1);
  return program + " (pid " + std::to_string(result.pid) + ") " + Ending(result) + ", " +
         std::to_string(result.output.size()) + " bytes on standard output";
}

}  // namespace

std::string Described(const ProcessResult& result) {
  const std::string errors = result.errors.empty() ? "(none, or read by the test itself)\n" : Abridged(result.errors);
  return Summary(result) + "; standard error:\n" + errors;
}

void PrintTo(const ProcessResult& result, std::ostream* out) {
  *out << Summary(result) << ", " << result.errors.size() << " bytes on standard error";
}

Child::Child(const ProcessSpec& spec) : program_(spec.program) {
  // A program that ends before reading all its input must not take the test down with it.
  signal(SIGPIPE, SIG_IGN);
  Pipe in;
  Pipe out;
  Pipe err;
  // Built before the fork, since the child may not allocate memory between fork and exec.
  auto argv = NullTerminated(spec.arguments);
  auto envp = NullTerminated(spec.environment);
  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  }
  if (pid_ == 0) {
    ExecChild(spec, in, out, err, argv.data(), envp.data());
  }
  // The parent gives up the child's ends: while it held a write end itself, ServeStreams would
  // never read end of file and Wait could not join it.
  in.CloseRead();
  out.CloseWrite();
  err.CloseWrite();
  if (spec.inputFile) in.CloseWrite();
  if (spec.closeOutputAtOnce || spec.outputFd >= 0) out.CloseRead();
  if (spec.closeErrorsAtOnce || spec.errorFd >= 0) err.CloseRead();
  // The thread serves the remaining ends and closes them.
  streams_ =
      std::thread(&Child::ServeStreams, this, in.ReleaseWrite(), out.ReleaseRead(), err.ReleaseRead(), spec.input);
}

Child::~Child() {
  // Wait also joins the thread; destroying a std::thread that is still joinable would terminate
  // the test program.
  if (!result_) {
    Signal(SIGKILL);
    Wait();
  }
}

void Child::Signal(int signal) const {
  // kill takes 0 and negative ids as groups of processes, so only a real child's id may reach it.
  if (pid_ > 0) {
    kill(pid_, signal);
  }
}

void Child::ServeStreams(int inputFd, int outputFd, int errorFd, std::string input) {
  std::size_t written = 0;
  // With nothing to write, the program gets its end of file at once.
  if (inputFd >= 0 && input.empty()) {
    close(inputFd);
    inputFd = -1;
  }
  char block[65536];
  while (outputFd >= 0 || errorFd >= 0) {
    // poll skips an entry whose descriptor is negative, so a closed stream stays in its place and
    // the indexes keep their meaning.
    pollfd fds[3] = {{inputFd, POLLOUT, 0}, {outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (inputFd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(inputFd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A negative count includes EPIPE from a program that no longer reads; the rest of the input
      // is then dropped.
      if (n < 0 || written == input.size()) {
        close(inputFd);
        inputFd = -1;
      }
    }
    for (int i = 1; i < 3; ++i) {
      int& fd = i == 1 ? outputFd : errorFd;
      // A pipe whose writers are gone may report POLLHUP alone; the read then returns 0 and the
      // stream is closed.
      if (fd < 0 || !(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      const ssize_t n = read(fd, block, sizeof block);
      if (n <= 0) {
        close(fd);
        fd = -1;
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      (i == 1 ? output_ : errors_).append(block, static_cast<std::size_t>(n));
      changed_.notify_all();
    }
  }
  if (inputFd >= 0) close(inputFd);
  std::lock_guard<std::mutex> lock(mutex_);
  // Lets WaitForErrors give up early, as no more text can come.
  streamsClosed_ = true;
  changed_.notify_all();
}

bool Child::WaitForErrors(const std::string& text, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait also ends when the streams close, so the text is looked for again: only finding it
  // counts as success.
  return changed_.wait_for(lock, timeout, [&] { return errors_.find(text) != std::string::npos || streamsClosed_; }) &&
         errors_.find(text) != std::string::npos;
}

std::string Child::ErrorsSoFar() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

ProcessResult Child::Wait(std::chrono::milliseconds timeout) {
  // The process can be reaped only once, so a second call gets the stored result.
  if (result_) return *result_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "program " << pid_ << " still running after " << timeout.count() << " ms; killed";
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      ended = pid_;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Programs the child started may still hold its streams open; kill nothing of theirs here.
  streams_.join();
  ProcessResult result;
  result.program = program_;
  result.pid = pid_;
  // An exit leaves signal at 0, and a death by signal leaves exitStatus at -1; Ending tells the
  // two apart by signal.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result.output = std::move(output_);
    result.errors = std::move(errors_);
  }
  result_ = result;
  return result;
}

ProcessResult Run(const ProcessSpec& spec, std::chrono::milliseconds timeout) {
  Child child(spec);
  return child.Wait(timeout);
}

}  // namespace ZrkTest
