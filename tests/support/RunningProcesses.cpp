#include "RunningProcesses.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "posix/ReadFile.h"

namespace ZrkTest {
namespace {

// The file the process's descriptor is open on, or "" when it has none.
std::string OpenFile(pid_t pid, long fd) {
  char target[4096] = {};
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  return readlink(link.c_str(), target, sizeof target - 1) > 0 ? target : "";
}

// The text of a file of the process under /proc, or "" once it is gone. Read with read(2), as the
// programs read their files: a process that ends between the open and the read fails the read
// with ESRCH, which a stream buffer would throw.
std::string ProcessFile(pid_t pid, const std::string& name) {
  const AgentUnix::Posix::FileText file = AgentUnix::Posix::ReadFile("/proc/" + std::to_string(pid) + "/" + name);
  return file.failure == AgentUnix::Posix::FileText::Failure::None ? file.text : "";
}

}  // namespace

std::vector<pid_t> RunningProcesses(const std::string& name) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream comm("/proc/" + std::string(entry->d_name) + "/comm");
    std::string program;
    if (std::getline(comm, program) && program == name.substr(0, 15)) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

bool WaitUntilReading(pid_t pid, const std::string& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The call a process is blocked in: its number, then its arguments in hexadecimal.
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd;
    if (call >> number >> fd && number == SYS_read && OpenFile(pid, std::stol(fd, nullptr, 16)) == path) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool IsRunning(pid_t pid) {
  const std::string status = ProcessFile(pid, "status");
  return !status.empty() && status.find("\nState:\tZ") == std::string::npos;
}

double CpuSeconds(pid_t pid) {
  const std::string text = ProcessFile(pid, "stat");
  const std::size_t commandEnd = text.rfind(')');
  if (commandEnd == std::string::npos) return 0;
  // After the command's closing parenthesis: state (field 3), ..., utime (14), stime (15).
  std::istringstream fields(text.substr(commandEnd + 2));
  std::string field;
  long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stol(field);
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace ZrkTest
