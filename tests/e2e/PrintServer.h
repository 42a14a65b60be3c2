#pragma once

#include <string>
#include <vector>

#include "AgentStandIn.h"
#include "CupsScheduler.h"

namespace ZrkTest {

// A print server in the test's private namespace: a real CUPS scheduler whose ServerBin holds
// the built zrk-filter and zrk-notifier and a test backend for zrk:// that keeps what it
// receives, the stand-in agent service, and the queues made with the shipped PPD.
class PrintServer {
 public:
  PrintServer();

  // Creates an enabled queue that runs zrk-filter in front of the backend.
  void AddQueue(const std::string& name, const std::string& deviceUri);
  // Submits the file with lp and returns the job id.
  int Print(const std::string& queue, const std::string& file, const std::vector<std::string>& lpOptions = {});
  // What the backend received for the job, or nothing when it did not write it.
  std::optional<std::string> Printed(int jobId) const;
  static std::string ShippedPpd();

  AgentStandIn agent;
  CupsScheduler scheduler;

 private:
  std::string printedFolder_;
};

// The text of a string member of a job document, its escaped slashes undone; empty when absent.
// Enough for the documents the filter writes, whose values hold no escaped quotes in these tests.
std::string DocumentMember(const std::string& document, const std::string& key);

// The numbers of the running zrk-filter processes (this namespace has its own process ids).
std::vector<int> RunningFilters();

}  // namespace ZrkTest
