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

  // Creates an enabled queue that runs zrk-filter in front of the backend, from the shipped PPD or
  // another of the driver's models.
  void AddQueue(const std::string& name, const std::string& deviceUri, const std::string& ppd = ShippedPpd());
  // A backend for another scheme (socket, ipp, ...) that keeps what it receives as the zrk one does.
  void AddKeepingBackend(const std::string& scheme);
  // One that reads slowly, as a slow printer takes a job, and keeps what it read as it goes.
  void AddSlowKeepingBackend(const std::string& scheme);
  // Submits the file with lp and returns the job id.
  int Print(const std::string& queue, const std::string& file, const std::vector<std::string>& lpOptions = {});
  // Makes a job with Create-Job and sends the files to it, one Send-Document each; returns its id.
  int SendDocuments(const std::string& queue, const std::vector<std::string>& files);
  // What the backend received for the job, or nothing when it did not write it.
  std::optional<std::string> Printed(int jobId) const;
  static std::string ShippedPpd();
  // The driver's second model, which sends raw jobs through zrk-filter too.
  static std::string RawJobsPpd() { return ZRK_RAW_JOBS_PPD_PATH; }
  // The strict accounting model: nothing of its queues prints that the service has not decided.
  static std::string StrictPpd() { return ZRK_STRICT_PPD_PATH; }
  // The backup of the job as the service could read it while deciding, or nothing when the
  // filter did not report the job.
  std::optional<FileSnapshot> BackupDuringReport(int jobId) const;
  // Every report of the job's runs, in the order they came: the run's id, what it prints and which
  // attempt it was (empty for an open queue's report), with the backup as the service could read it.
  struct RunReport {
    std::string runId;
    std::string fileType;
    std::string attempt;
    FileSnapshot backup;
  };
  std::vector<RunReport> ReportsOf(int jobId) const;

  AgentStandIn agent;
  CupsScheduler scheduler;

 private:
  void RecordBackup(const ReceivedRequest& request);

  std::string printedFolder_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<RunReport>> reports_;  // by job id
};

}  // namespace ZrkTest
