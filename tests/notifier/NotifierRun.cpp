#include "NotifierRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "Constants.h"
#include "Files.h"
#include "LogLines.h"

namespace ZrkTest {

ProcessSpec NotifierSpec(const std::vector<std::string>& arguments) {
  ProcessSpec spec;
  spec.program = ZRK_NOTIFIER_PATH;
  spec.arguments = {ZRK_NOTIFIER_PATH};
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  spec.environment = {"PATH=/usr/bin:/bin", "CUPS_SERVERROOT=/etc/cups", "LANG=C"};
  return spec;
}

bool WaitUntilReadingInput(pid_t pid, std::chrono::milliseconds timeout) {
  // The kernel shows the call a process is blocked in: its number, then its arguments.
  const std::string readingInput = std::to_string(SYS_read) + " 0x0 ";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadFile("/proc/" + std::to_string(pid) + "/syscall").rfind(readingInput, 0) == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

ExpectedLog& ExpectedLog::Debug(const std::string& message) {
  text_ += DebugLine(pid_, message);
  return *this;
}

ExpectedLog& ExpectedLog::Error(const std::string& message) {
  text_ += ErrorLine(pid_, message);
  return *this;
}

ExpectedLog& ExpectedLog::CupsError(const std::string& message) {
  text_ += CupsErrorLine(message);
  return *this;
}

ExpectedLog& ExpectedLog::CupsWarning(const std::string& message) {
  text_ += CupsWarningLine(message);
  return *this;
}

ExpectedLog& ExpectedLog::NotPassedOn(const std::string& event, const std::string& why) {
  return CupsWarning("The printer change " + event + " is not passed on: the print agent service at " +
                     AgentUnix::Constants::serviceAddress + " " + why);
}

ExpectedLog& ExpectedLog::Reported() { return Debug(std::string(" POST ") + AgentUnix::Constants::cupsChangeApi); }

InputFifo::InputFifo() : path_(ScratchFolder() + "/notifier-input-" + std::to_string(getpid())) {
  unlink(path_.c_str());
  if (mkfifo(path_.c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo " + path_ + ": " + std::strerror(errno));
  }
  // Read and write at once: the open does not wait for a peer, and the pipe keeps a writer
  // until Close, so the notifier sees the end only when the test says so.
  fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    throw std::runtime_error("open " + path_ + ": " + std::strerror(errno));
  }
}

InputFifo::~InputFifo() {
  Close();
  unlink(path_.c_str());
}

void InputFifo::Write(const std::string& bytes) {
  // Small pieces only: they fit the pipe's buffer, so the write never waits for the reader.
  if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write the whole piece into " + path_);
  }
}

void InputFifo::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

std::string InputFifo::TakeUnread() {
  std::string unread;
  char block[4096];
  ssize_t n = 0;
  while (fd_ >= 0 && (n = read(fd_, block, sizeof block)) > 0) {
    unread.append(block, static_cast<std::size_t>(n));
  }
  return unread;
}

}  // namespace ZrkTest
