#include "check/SideBySide.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <thread>

#include "posix/WriteAll.h"

#include "check/TaskRecords.h"

namespace AgentUnix::SideBySide {
namespace {

using TaskRecords::Kind;

// How long the killed checks are waited for: one caught in the kernel (a read of a hung file
// system) may not die at once, and is then left to end on its own.
constexpr auto reapingTime = std::chrono::milliseconds(200);

void WriteAll(int fd, const std::string& bytes) {
  // A failure means the parent is gone: nobody reads.
  [[maybe_unused]] const int failed = Posix::WriteAll(fd, bytes.data(), bytes.size());
}

// The Progress of a check in its own process: every word goes to the parent at once.
class ToParent : public Check::Progress {
 public:
  explicit ToParent(int fd) : fd_(fd) {}
  void Waiting(const std::string& name, const std::string& forWhat) override {
    WriteAll(fd_, TaskRecords::Encode(Kind::Waiting, name + "\n" + forWhat));
  }
  void Found(Check::Finding finding) override {
    WriteAll(fd_, TaskRecords::Encode(Kind::Found, TaskRecords::EncodeFinding(finding)));
  }
  void HandOn(const std::string& value) override { WriteAll(fd_, TaskRecords::Encode(Kind::HandOn, value)); }
  void Measured(const std::string& figure, long value) override {
    WriteAll(fd_, TaskRecords::Encode(Kind::Measured, figure + "\n" + std::to_string(value)));
  }
  void Send(Kind kind, const std::string& bytes) { WriteAll(fd_, TaskRecords::Encode(kind, bytes)); }

 private:
  int fd_;
};

// The check's own descriptor to its parent, once every other one the process has is closed: the
// pipes of the checks started before it, and whatever the program was started with.
constexpr int toParentFd = 3;

[[noreturn]] void RunInChild(const Task& task, int fd, pid_t parent) {
  // A check never outlives the program that waits for it: killed with it, or, when the program
  // ended before this was asked for, ended at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  if (fd != toParentFd) {
    dup2(fd, toParentFd);
    close(fd);
  }
  close_range(toParentFd + 1, ~0U, 0);
  fd = toParentFd;
  ToParent progress(fd);
  try {
    task(progress);
    progress.Send(Kind::Finished, "");
  } catch (const std::exception& failure) {
    progress.Send(Kind::Failed, failure.what());
  } catch (...) {
    progress.Send(Kind::Failed, "an unknown failure");
  }
  close(fd);
  std::exit(0);
}

struct Running {
  pid_t pid = -1;
  int fd = -1;  // the pipe's end to read; -1 once it is closed
  std::string buffer;
  bool finished = false;
  Outcome outcome;
};

void Apply(Running& running, const TaskRecords::Record& record) {
  Outcome& outcome = running.outcome;
  switch (record.kind) {
    case Kind::Waiting: {
      const auto lineEnd = record.bytes.find('\n');
      outcome.waitingName = record.bytes.substr(0, lineEnd);
      outcome.waitingFor = lineEnd == std::string::npos ? "" : record.bytes.substr(lineEnd + 1);
      return;
    }
    case Kind::Found:
      if (auto finding = TaskRecords::DecodeFinding(record.bytes)) outcome.findings.push_back(std::move(*finding));
      return;
    case Kind::HandOn:
      outcome.handedOn = record.bytes;
      return;
    case Kind::Measured: {
      const auto lineEnd = record.bytes.find('\n');
      if (lineEnd == std::string::npos) return;
      outcome.measured[record.bytes.substr(0, lineEnd)] = std::strtol(record.bytes.c_str() + lineEnd + 1, nullptr, 10);
      return;
    }
    case Kind::Failed:
      outcome.end = Outcome::End::Failed;
      outcome.failure = record.bytes;
      running.finished = true;
      return;
    case Kind::Finished:
      running.finished = true;
      return;
  }
}

// Reads what the check's pipe holds; closes it at its end.
void ReadFrom(Running& running) {
  char block[65536];
  const ssize_t count = read(running.fd, block, sizeof block);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    close(running.fd);
    running.fd = -1;
    return;
  }
  running.buffer.append(block, static_cast<std::size_t>(count));
  while (std::optional<TaskRecords::Record> record = TaskRecords::TakeNext(running.buffer)) Apply(running, *record);
}

Running Start(const Task& task) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("no pipe for a check: ") + std::strerror(errno));
  std::cout.flush();
  std::cerr.flush();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error(std::string("no process for a check: ") + std::strerror(errno));
  }
  if (pid == 0) {
    close(fds[0]);
    RunInChild(task, fds[1], parent);
  }
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  Running running;
  running.pid = pid;
  running.fd = fds[0];
  return running;
}

// Waits until every pipe is at its end or the deadline has come.
void ReadUntilDone(std::vector<Running>& checks, Clock::time_point deadline) {
  for (;;) {
    std::vector<pollfd> open;
    std::vector<Running*> owners;
    for (Running& running : checks) {
      if (running.fd < 0) continue;
      open.push_back({running.fd, POLLIN, 0});
      owners.push_back(&running);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (open.empty() || left <= 0) return;
    if (poll(open.data(), open.size(), static_cast<int>(left)) < 0 && errno != EINTR) return;
    for (std::size_t at = 0; at < open.size(); ++at) {
      if (open[at].revents != 0) ReadFrom(*owners[at]);
    }
  }
}

std::string EndedAs(int status) {
  if (WIFSIGNALED(status)) {
    return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  return "ended with status " + std::to_string(WEXITSTATUS(status)) + " before it was done";
}

// Kills what still runs, and takes each process's end into its outcome.
void EndEvery(std::vector<Running>& checks) {
  for (Running& running : checks) {
    if (running.fd >= 0) {
      kill(running.pid, SIGKILL);
      close(running.fd);
      running.fd = -1;
      if (!running.finished) running.outcome.end = Outcome::End::OutOfTime;
    }
  }
  const auto until = Clock::now() + reapingTime;
  for (Running& running : checks) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(running.pid, &status, WNOHANG)) == 0 && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended != running.pid || running.finished || running.outcome.end == Outcome::End::OutOfTime) continue;
    running.outcome.end = Outcome::End::Failed;
    running.outcome.failure = EndedAs(status);
  }
}

}  // namespace

std::vector<Outcome> Run(const std::vector<Task>& tasks, Clock::time_point deadline) {
  std::vector<Running> checks;
  for (const Task& task : tasks) checks.push_back(Start(task));
  ReadUntilDone(checks, deadline);
  EndEvery(checks);
  std::vector<Outcome> outcomes;
  for (Running& running : checks) outcomes.push_back(std::move(running.outcome));
  return outcomes;
}

}  // namespace AgentUnix::SideBySide
