#pragma once

#include <exception>

#include "MultiPartBuffer.h"

namespace AgentUnix {

// The filter's own failure, carrying a string literal as its message.
class CUPSMonitorException : public std::exception {
 public:
  explicit CUPSMonitorException(const char* message) noexcept : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;
};

// Decides what becomes of one job and passes it on.
class CUPSMonitor {
 public:
  // Lets the job monitor decide, then writes the job data unchanged to standard output.
  // Returns 0 when the data was written out, 1 on a failure; does not return when the job is
  // held back.
  int ProcessFilter(MultiPartBuffer const* buffer, int argc, char** argv);

  // Reports the job to the agent service when it is the agent's. Returns when the job may go
  // on, which is also the case after every failure; ends the process when it is held back.
  void ProcessJob(MultiPartBuffer const* buffer, char** argv);
};

}  // namespace AgentUnix
