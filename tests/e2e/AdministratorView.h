#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CupsScheduler.h"
#include "PdfContent.h"
#include "PrintServer.h"
#include "PrintServerTest.h"
#include "SamplePdf.h"
#include "SchedulerSubscriptions.h"

namespace ZrkTest {

// The print server with the scheduler at Debian's default LogLevel, and what the administrator
// sees of it: error_log's lines at warning level and above, and the queue as lpstat shows it.
class AdministratorViewTest : public PrintServerTest {
 protected:
  AdministratorViewTest() : AdministratorViewTest(CupsScheduler::Settings{"warn"}) {}
  // A scheduler set up otherwise, at the log level of the settings.
  explicit AdministratorViewTest(const CupsScheduler::Settings& settings)
      : PrintServerTest(settings), pdfFile(Document("report.pdf", SamplePdf("seen by the administrator"))) {}

  // Every line of error_log at warning level or above that concerns a job or the notifier, as
  // "W [Job 7] ..." or "E [Notifier] ...". The scheduler's lines about itself are left out: this
  // ServerBin, for one, lacks CUPS's own pstops, which the package cups brings.
  static std::vector<std::string> Told() {
    std::vector<std::string> lines;
    for (const auto& line : CupsScheduler::WarningsAndErrors()) {
      if (line.text.rfind("[Job ", 0) == 0 || line.text.rfind("[Notifier] ", 0) == 0) {
        lines.push_back(line.level + (" " + line.text));
      }
    }
    return lines;
  }
  static std::string Warning(int job, const std::string& message) { return "W " + JobLine(job, message); }
  static std::string Error(int job, const std::string& message) { return "E " + JobLine(job, message); }

  // Waits until error_log holds the line (as Told() gives it).
  static bool WaitForTold(const std::string& line, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& told : Told()) {
        if (told == line) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // With the notifier subscribed and the service stopped, adds the queue "Added"; returns once
  // error_log tells that change as not passed on (PrinterAddedButNotPassedOn).
  void AddPrinterWhileTheServiceIsDown() {
    ASSERT_GT(CreateServerSubscription("zrk-notifier://"), 0);
    server.agent.Stop();
    ASSERT_EQ(
        CupsScheduler::Client({"lpadmin", "-p", "Added", "-E", "-v", "zrk://added", "-P", PrintServer::ShippedPpd()})
            .exitStatus,
        0);
    ASSERT_TRUE(WaitForTold(PrinterAddedButNotPassedOn())) << ::testing::PrintToString(Told());
  }
  // Why the notifier's attempts fail while the service is stopped.
  static std::string ServiceAway() { return "the print agent service at 127.0.0.1:56564 refused the connection"; }
  static std::string PrinterAddedButNotPassedOn() {
    return "W [Notifier] The printer change printer-added is not passed on: " + ServiceAway();
  }

  // The queue "Office" as lpstat -l -p shows it: its state, its message, its alerts, ...
  static std::string QueueAsLpstatShowsIt() { return CupsScheduler::Client({"lpstat", "-l", "-p", "Office"}).output; }

  const std::string pdfFile;

 private:
  static std::string JobLine(int job, const std::string& message) {
    return "[Job " + std::to_string(job) + "] " + message;
  }
};

}  // namespace ZrkTest
