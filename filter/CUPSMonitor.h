#pragma once

#include "filter/JobInvocation.h"
#include "filter/MultiPartBuffer.h"

namespace AgentUnix {

// Decides what becomes of one job and passes it on.
class CUPSMonitor {
 public:
  // Lets the job monitor decide, then writes the job data unchanged to standard output.
  // Returns 0 when the data was written out, 1 on a failure; does not return when the job is
  // held back.
  int ProcessFilter(MultiPartBuffer const* buffer, const JobInvocation& job);
  // The interface form: the same for the argument vector as main received it, read as
  // JobInvocation::Read reads it.
  int ProcessFilter(MultiPartBuffer const* buffer, int argc, char** argv);

  // Reports the job to the agent service when it is the agent's, and follows the outcome:
  // returns when the job may go on, which is also the case after every failure of an open queue;
  // ends the process when nothing of the job is passed on (held back, or stopped on a strict queue).
  void ProcessJob(const MultiPartBuffer& buffer, const JobInvocation& job);
  // The interface form, as above.
  void ProcessJob(MultiPartBuffer const* buffer, char** argv);
};

}  // namespace AgentUnix
