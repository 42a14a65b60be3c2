#include "CUPSMonitor.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Constants.h"
#include "CupsJob.h"
#include "IPC.h"
#include "InputProcessor.h"
#include "JobName.h"
#include "Log.h"
#include "PdfParser.h"
#include "QueueAlert.h"
#include "Signals.h"
#include "StdOut.h"
#include "Text.h"

namespace AgentUnix {
namespace {

// Removes the job's backup file when the report is over. It does not own the path string,
// which stays with the job record. A backup that cannot be removed is told, since it keeps a
// user's document in the spool folder; nothing more can be done about it here. One that is
// gone already (the service took it) is what the removal was for.
struct RemoveBackupFile {
  std::string jobName;

  void operator()(const std::string* path) const noexcept {
    if (path == nullptr || path->empty() || std::remove(path->c_str()) == 0 || errno == ENOENT) {
      return;
    }
    const int error = errno;
    try {
      Log::Error(" Failed to remove file {0}: {1}", *path, std::strerror(error));
      Log::CupsWarning("{} leaves its backup behind: {} cannot be removed: {}", jobName, *path, std::strerror(error));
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
[[noreturn]] void WaitToBeStopped(const std::string& jobName, const std::string& backup) {
  Log::Debug(" Job canceled. Waiting for sigkill/sigterm signal");
  Signals::SleepFully(Constants::holdBackWaitSeconds);
  try {
    Log::CupsError("{} stops: it was held back and nobody cancelled it within {} s; {}", jobName,
                   Constants::holdBackWaitSeconds,
                   backup.empty() ? std::string("it has no backup")
                                  : fmt::format("its backup stays at {} until CUPS starts again", backup));
  } catch (const std::exception&) {
    // Told or not, a held-back job never goes on.
  }
  // The held job keeps its backup only because std::exit ends the process without unwinding the
  // caller: the guard in ProcessJob that removes the backup once the report is over never runs.
  // A return or a throw here would run it and delete the file the service needs.
  std::exit(1);
}

// The service's answer to the question whether it knows the job came: the queue's alert goes.
// One that cannot be read counts as "not known", so the job is reported, perhaps once more.
void TellKnownJobAnswer(const std::string& jobName, const IPC::ServiceAnswer& answer) {
  QueueAlert::ServiceReached();
  if (answer.kind == IPC::ServiceAnswer::Kind::Unreadable) {
    Log::CupsWarning("{} is reported as a job the service does not know yet: {}", jobName, IPC::DescribeFailure(answer));
  }
}

// What became of the job by the service's answer to its report. The service's own decision,
// whichever it is, is no failure and is not told. The service was reached before the report, when
// it answered the question whether it knows the job, and the queue's alert went then. Told or not
// (no memory left for the line), the answer decides the job.
void TellReportAnswer(const std::string& jobName, const IPC::ServiceAnswer& answer) noexcept {
  try {
    switch (answer.kind) {
      case IPC::ServiceAnswer::Kind::Missing:
        Log::CupsWarning("{} is printed without the service's decision: {}", jobName, IPC::DescribeFailure(answer));
        QueueAlert::ServiceUnreachable();
        return;
      case IPC::ServiceAnswer::Kind::Unreadable:
        Log::CupsError("{} is held back: {}", jobName, IPC::DescribeFailure(answer));
        return;
      case IPC::ServiceAnswer::Kind::Readable:
        return;
    }
  } catch (const std::exception&) {
  }
}

// The job goes on unreported after the failure; why, in plain words. buildingRecord: the failure
// came while the job record was built.
void TellUnreported(char** argv, const std::exception& failure, bool buildingRecord) {
  if (buildingRecord) {
    Log::CupsWarning("{} is printed without being reported: {}", JobName(argv), DescribeRecordFailure(argv, failure));
  } else if (const auto* call = dynamic_cast<const IPC::ServiceCallError*>(&failure)) {
    Log::CupsWarning("{} is printed without being reported: {}", JobName(argv), IPC::DescribeFailure(call->Answer()));
    QueueAlert::ServiceUnreachable();
  } else {
    Log::CupsWarning("{} is printed without being reported: {}", JobName(argv), failure.what());
  }
}

}  // namespace

int CUPSMonitor::ProcessFilter(MultiPartBuffer const* buffer, int /*argc*/, char** argv) {
  try {
    ProcessJob(buffer, argv);
    if (buffer->TotalSize != 0) {
      if (const int error = WriteJobData(*buffer)) {
        Log::Error(" Failed to write job data: {}", std::strerror(error));
        Log::CupsError("{} stops: its data cannot be passed on to the next filter: {}", JobName(argv),
                       std::strerror(error));
        return 1;
      }
    }
    return 0;
  } catch (const std::exception& error) {
    Log::Error(" {}", error.what());
    Log::CupsError("{} stops: {}", JobName(argv), error.what());
    return 1;
  }
}

void CUPSMonitor::ProcessJob(MultiPartBuffer const* buffer, char** argv) {
  bool buildingRecord = false;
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
    const IPC::Verdict known = IPC::AskBillingExists(argv[1]);
    TellKnownJobAnswer(JobName(argv), known.answer);
    if (known.yes) {
      Log::Debug(" Job is alredy being processed by ZRK Print Agent, ignoring");
      return;
    }
    buildingRecord = true;
    sCupsJob job(argv);
    buildingRecord = false;
    PdfParser::Backup backup = PdfParser::MakeBackup(job.JobId, buffer);
    if (backup.path.empty()) {
      Log::CupsWarning("{} is reported without a backup: {}", JobName(argv), backup.failure);
    }
    job.CupsPdfPath = std::move(backup.path);
    const std::shared_ptr<std::string> backupGuard(&job.CupsPdfPath, RemoveBackupFile{JobName(argv)});
    const std::string jobName = JobName(argv);
    const IPC::Verdict report = IPC::ReportCupsJob(job);
    TellReportAnswer(jobName, report.answer);
    if (report.yes) {
      WaitToBeStopped(jobName, job.CupsPdfPath);  // never returns, so backupGuard keeps the backup
    }
  } catch (const std::exception& error) {
    Log::Error(" Failed to process job. {}", error.what());
    TellUnreported(argv, error, buildingRecord);
  }
}

}  // namespace AgentUnix
