// zrk-print-agent-check on a private print server (tests/support/PrintServer) that a local user
// has loaded as one may: HOLDERS processes of user nobody holding DESCRIPTORS open files each
// (251 and 19990 by default, 5 million together), and PLANTED names of backups of jobs the
// scheduler never had (200000 by default) in its spool folder. The check runs RUNS times (3 by
// default); each run prints its time, its exit status, how many lines it printed and its first
// line. CHECK=path measures that program instead of the built one. Not a test: it fails on
// nothing but a server it cannot make. bench/check-under-load runs it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSettings.h"
#include "CheckFixture.h"
#include "Files.h"
#include "Process.h"
#include "SchedulerSubscriptions.h"
#include "SpoolFolder.h"

namespace {

using namespace ZrkTest;

class CheckUnderLoad : public CheckTest {
 protected:
  void SetUp() override {
    MakeServer("warn", 1);
    const long descriptors = Setting("DESCRIPTORS", 19990);
    // The holders are started by root: where root may, they may hold more than the hard limit
    // they would otherwise inherit.
    const rlimit limit{static_cast<rlim_t>(descriptors + 100), static_cast<rlim_t>(descriptors + 100)};
    setrlimit(RLIMIT_NOFILE, &limit);
    const auto start = std::chrono::steady_clock::now();
    for (long holder = 0; holder < Setting("HOLDERS", 251); ++holder) {
      ProcessSpec spec;
      spec.program = ZRK_RUN_AS_PATH;
      spec.arguments = {"zrk-run-as", "nobody", ZRK_HOLD_DESCRIPTORS_PATH, std::to_string(descriptors)};
      Keep(spec);
      ASSERT_TRUE(LastKept().WaitForErrors("holding\n", std::chrono::seconds(60)));
    }
    for (long planted = 0; planted < Setting("PLANTED", 200000); ++planted) {
      WriteFile(BackupPath(std::to_string(100000 + planted)), "", 0660);
    }
    std::printf("load made in %.1f s: %ld processes of nobody with %ld open files each, %ld planted names\n",
                SecondsSince(start), Setting("HOLDERS", 251), descriptors, Setting("PLANTED", 200000));
  }

  static void RunTheCheck(const char* road) {
    ProcessSpec spec = CheckSpec();
    if (const char* other = std::getenv("CHECK")) spec.program = other;
    for (long run = 0; run < Setting("RUNS", 3); ++run) {
      const auto start = std::chrono::steady_clock::now();
      const ProcessResult result = ZrkTest::Run(spec, std::chrono::seconds(300));
      const std::vector<std::string> lines = LinesOf(result.output);
      std::printf("%s, run %ld: %.2f s, exit status %d, %zu lines: %s\n", road, run + 1, SecondsSince(start),
                  result.exitStatus, lines.size(), lines.empty() ? "" : lines.front().c_str());
      for (const std::string& line : lines) {
        if (line.rfind("OK service", 0) == 0 || line.rfind("UNKNOWN", 0) == 0 || line.rfind("CRITICAL", 0) == 0) {
          std::printf("    %s\n", line.substr(0, 200).c_str());
        }
      }
    }
  }
};

// The service's port held by the stand-in service, a process of root's.
TEST_F(CheckUnderLoad, PortOfRoot) { RunTheCheck("port of root"); }

// The port held by one more process of the user who holds the open files, started last.
TEST_F(CheckUnderLoad, PortOfTheUserWhoHoldsTheFiles) {
  ListenAs("nobody");
  RunTheCheck("port of nobody");
}

// The port held by the last of those processes, behind its own open files: the search goes through
// all of them before it, and may run out of the check's time.
TEST_F(CheckUnderLoad, PortOfAProcessThatHoldsTheFilesToo) {
  Server().agent.Stop();
  ProcessSpec spec;
  spec.program = ZRK_RUN_AS_PATH;
  spec.arguments = {"zrk-run-as", "nobody", ZRK_HOLD_DESCRIPTORS_PATH, std::to_string(Setting("DESCRIPTORS", 19990)),
                    "56564"};
  Keep(spec);
  ASSERT_TRUE(LastKept().WaitForErrors("holding\n", std::chrono::seconds(60)));
  RunTheCheck("port of nobody behind its files");
}

}  // namespace
