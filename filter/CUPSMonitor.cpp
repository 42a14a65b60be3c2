#include "CUPSMonitor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "Constants.h"
#include "CupsJob.h"
#include "IPC.h"
#include "InputProcessor.h"
#include "Log.h"
#include "PdfParser.h"
#include "StdOut.h"
#include "Text.h"

namespace AgentUnix {
namespace {

// Removes the job's backup file when the report is over. It does not own the path string,
// which stays with the job record. A backup that cannot be removed is told, since it keeps a
// user's document in the spool folder; nothing more can be done about it here. One that is
// gone already (the service took it) is what the removal was for.
struct RemoveBackupFile {
  void operator()(const std::string* path) const noexcept {
    if (path == nullptr || path->empty() || std::remove(path->c_str()) == 0 || errno == ENOENT) {
      return;
    }
    const int error = errno;
    try {
      Log::Error(" Failed to remove file {0}: {1}", *path, std::strerror(error));
    } catch (const std::exception&) {
      // No memory left for the line: the removal's failure cannot be told.
    }
  }
};

std::string DeviceUri() {
  const char* uri = std::getenv("DEVICE_URI");
  return uri != nullptr ? uri : "";
}

// A held-back job is not passed on. CUPS is expected to stop the filter during the wait (it
// cancels the job); if it does not, the job ends as a failed filter, its backup left for the
// service. Signals that interrupt the wait without ending the process do not shorten it.
[[noreturn]] void WaitToBeStopped() {
  Log::Debug(" Job canceled. Waiting for sigkill/sigterm signal");
  timespec remaining{Constants::holdBackWaitSeconds, 0};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
  std::exit(1);
}

}  // namespace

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

void CUPSMonitor::ProcessJob(MultiPartBuffer const* buffer, char** argv) {
  try {
    if (Text::ContainsIgnoreCase(argv[5], Constants::alreadyProcessedTag)) {
      Log::Debug(" Already processed on the client side");
      return;
    }
    if (!Text::Contains(DeviceUri(), Constants::zrkBackendUrl)) {
      Log::Debug(" Not a zrk:// printer, ignoring");
      return;
    }
    if (!IsPdf(buffer)) {
      Log::Debug(" Not a PDF, ignoring");
      return;
    }
    if (IPC::BillingExists(argv[1])) {
      Log::Debug(" Job is alredy being processed by ZRK Print Agent, ignoring");
      return;
    }
    sCupsJob job(argv);
    job.CupsPdfPath = PdfParser::MakePdfBackup(job.JobId, buffer);
    const std::shared_ptr<std::string> backupGuard(&job.CupsPdfPath, RemoveBackupFile{});
    if (IPC::CupsJob(job)) {
      WaitToBeStopped();
    }
  } catch (const std::exception& error) {
    Log::Error(" Failed to process job. {}", error.what());
  }
}

}  // namespace AgentUnix
