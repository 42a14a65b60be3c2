#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AgentStandIn.h"
#include "CupsScheduler.h"
#include "FileSnapshot.h"
#include "ProductConstants.h"

namespace ZrkTest {

// A print server in the test's private namespace: a real CUPS scheduler whose ServerBin holds
// the built zrk-filter and zrk-notifier, the host's converters and a test backend for zrk://
// that keeps what it receives, the stand-in agent service, and the queues made with the shipped
// PPD. It looks at the backup of each job the filter reports while the service is being asked
// (the stand-in's request hook is its own: a test sets answers, not another hook).
class PrintServer {
 public:
  // logLevel: the scheduler's (see CupsScheduler).
  explicit PrintServer(const std::string& logLevel = "debug");
  explicit PrintServer(const CupsScheduler::Settings& settings);
  // Stops the stand-in first: its request hook uses the members below, and the scheduler may
  // still be running a job that calls it.
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // Creates an enabled queue that runs zrk-filter in front of the backend.
  void AddQueue(const std::string& name, const std::string& deviceUri);
  // Submits the file with lp and returns the job id.
  int Print(const std::string& queue, const std::string& file, const std::vector<std::string>& lpOptions = {});
  // What the backend received for the job, or nothing when it did not write it.
  std::optional<std::string> Printed(int jobId) const;
  static std::string ShippedPpd();
  // The driver's second model, which sends raw jobs through zrk-filter too.
  static std::string RawJobsPpd() { return ZRK_RAW_JOBS_PPD_PATH; }
  // The backup of the job as the service could read it while deciding, or nothing when the
  // filter did not report the job.
  std::optional<FileSnapshot> BackupDuringReport(int jobId) const;

  AgentStandIn agent;
  CupsScheduler scheduler;

 private:
  void RecordBackup(const ReceivedRequest& request);

  std::string printedFolder_;
  mutable std::mutex mutex_;
  std::map<std::string, FileSnapshot> backups_;  // by job id
};

}  // namespace ZrkTest
