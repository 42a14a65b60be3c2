#pragma once

#include <sys/types.h>

#include <string>

#include "Process.h"

namespace ZrkTest {

// A run of a program whose peak memory is measured apart from the test (zrk-peak-memory): run
// Spec() as any other, signals reach the program, and it ends as the program does.
class PeakMemoryRun {
 public:
  explicit PeakMemoryRun(const ProcessSpec& program);

  const ProcessSpec& Spec() const { return spec_; }
  // Once the run has ended: the program's own process id (its log lines carry it) and the
  // most memory it held at once, in KiB; -1 when it was not measured.
  pid_t ProgramPid() const;
  long PeakKiB() const;

 private:
  std::string outputPath_;
  ProcessSpec spec_;
};

}  // namespace ZrkTest
