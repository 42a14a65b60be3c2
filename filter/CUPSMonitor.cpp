#include "CUPSMonitor.h"

#include <cstring>

#include "Log.h"
#include "StdOut.h"

namespace AgentUnix {

int CUPSMonitor::ProcessFilter(MultiPartBuffer const* buffer, int /*argc*/, char** argv) {
  try {
    ProcessJob(buffer, argv);
    if (buffer->TotalSize != 0) {
      if (const int error = WriteJobData(*buffer)) {
        Log::Error(" Failed to write job data: {}", std::strerror(error));
        return 1;
      }
    }
    return 0;
  } catch (const std::exception& error) {
    Log::Error(" {}", error.what());
    return 1;
  }
}

void CUPSMonitor::ProcessJob(MultiPartBuffer const* /*buffer*/, char** /*argv*/) {}

}  // namespace AgentUnix
