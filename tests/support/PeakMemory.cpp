/*
 * Rewrites a program's specification so that a measuring helper starts it, and afterwards reads
 * the process id and the peak, in that order, from a scratch file the helper was given.
 */
#include "PeakMemory.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "Files.h"

namespace ZrkTest {
namespace {

std::string NewOutputPath() {
  // The counter keeps several runs of one test process apart.
  static std::atomic<int> runs{0};
  return ScratchFolder() + "/peak-memory-" + std::to_string(getpid()) + "-" + std::to_string(runs++);
}

}  // namespace

PeakMemoryRun::PeakMemoryRun(const ProcessSpec& program) : outputPath_(NewOutputPath()), spec_(program) {
  spec_.program = ZRK_PEAK_MEMORY_PATH;
  // The program's path precedes its own arguments, whose first is its argv[0].
  spec_.arguments = {"zrk-peak-memory", outputPath_, program.program};
  spec_.arguments.insert(spec_.arguments.end(), program.arguments.begin(), program.arguments.end());
}

pid_t PeakMemoryRun::ProgramPid() const {
  std::ifstream output(outputPath_);
  pid_t pid = -1;
  output >> pid;
  return pid;
}

long PeakMemoryRun::PeakKiB() const {
  std::ifstream output(outputPath_);
  pid_t pid = -1;
  long kib = -1;
  // When the file cannot be opened, the extractions leave both values at -1.
  output >> pid >> kib;
  return kib;
}

}  // namespace ZrkTest
