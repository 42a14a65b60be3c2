// zrk-demo: the main job of the system, shown in a few lines. Runs inside a private namespace
// (scripts/demo puts it there): a private CUPS scheduler with a zrk:// queue whose filter chain
// holds zrk-filter, the stand-in agent service, and one real PDF printed through it.
//   zrk-demo          the service lets the job go on
//   zrk-demo --hold   the service holds the job back; the demo then cancels it, as the agent would
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "Files.h"
#include "PrintServer.h"
#include "RunningProcesses.h"
#include "SamplePdf.h"

using namespace ZrkTest;
using namespace std::chrono_literals;

namespace {

// Lets the sha256sum tool do the hashing and reads its output through a pipe. The digest stays
// empty when the pipe can't be opened or nothing comes out of it.
std::string Sha256(const std::string& path) {
  std::string digest;
  if (FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r")) {
    // Room for the 64 hex digits of a SHA-256 and the terminating zero. The scan stops at the
    // blank before the file name, which sha256sum prints after the digest.
    char text[65] = {};
    if (std::fscanf(pipe, "%64s", text) == 1) digest = text;
    pclose(pipe);
  }
  return digest;
}

std::string Describe(const std::string& path) {
  if (!Exists(path)) return "missing";
  return std::to_string(ReadFile(path).size()) + " bytes, sha256 " + Sha256(path).substr(0, 16) + "...";
}

// Four octal digits, zero-padded, so a file only its owner may read and write shows as "mode
// 0600".
std::string DescribeWithMode(const std::string& path) {
  const auto mode = Permissions(path);
  if (!mode) return "missing";
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", *mode);
  return Describe(path) + ", mode " + octal;
}

// A cancelled job's filter gets SIGTERM from the scheduler; give it a moment to be gone.
std::size_t FiltersLeftAfter(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The process list is asked first, so the wait ends as soon as no filter is left and takes the
  // full patience only when one lingers.
  while (!RunningProcesses("zrk-filter").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  return RunningProcesses("zrk-filter").size();
}

// The stand-in records a request before it looks at the backup: give it a moment to do so.
std::optional<FileSnapshot> BackupOnceRecorded(const PrintServer& server, int job) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  std::optional<FileSnapshot> backup = server.BackupDuringReport(job);
  while (!backup && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    backup = server.BackupDuringReport(job);
  }
  // Still empty if nothing was recorded within the 5 s; main then goes on without a backup instead
  // of stopping.
  return backup;
}

void Line(const std::string& label, const std::string& text) {
  // Pads the label to a column of 12: "printing" gets 4 blanks. A label of 12 characters or more
  // gets one blank, which also keeps the unsigned subtraction from wrapping. The flush shows each
  // step as it happens.
  std::cout << "  " << label << std::string(label.size() < 12 ? 12 - label.size() : 1, ' ') << text << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  const bool hold = argc > 1 && std::string(argv[1]) == "--hold";
  // Checked before the print server is constructed, so a run outside the namespace sets nothing
  // up. Its exit status 2 differs from the 1 of a demo that went wrong.
  if (std::getenv("ZRK_SCRATCH") == nullptr) {
    std::cerr << "zrk-demo runs inside a private namespace: use scripts/demo" << std::endl;
    return 2;
  }
  std::cout << "zrk print agent demo: one PDF job through a private CUPS scheduler"
            << (hold ? ", held back by the agent service" : "") << std::endl;
  PrintServer server;
  server.AddQueue("Office", "zrk://office");
  Line("scheduler",
       "private cupsd; queue Office on zrk://office; filter chain: pdftopdf, zrk-filter, then the zrk backend");

  const std::string answer = hold ? R"({"Cancel":true})" : R"({"Cancel":false})";
  // Both answers must be in place before the job is printed, because the filter asks as soon as it
  // runs.
  server.agent.SetAnswer(billingExistsApi, Answer::Status(404));
  server.agent.SetAnswer(cupsJobApi, Answer::Json(answer));

  const std::string pdf = ScratchFolder() + "/demo-report.pdf";
  WriteFile(pdf, SamplePdf("A report printed through the zrk print agent"));
  const int job = server.Print("Office", pdf, {"-t", "Demo report"});
  Line("printing",
       "lp -d Office -t \"Demo report\" demo-report.pdf (" + Describe(pdf) + ") -> job " + std::to_string(job));

  if (!server.agent.WaitForRequests(cupsJobApi, 1, 20s)) {
    std::cerr << "the filter did not report the job; see /var/log/cups/error_log" << std::endl;
    return 1;
  }
  for (const auto& request : server.agent.Requests()) {
    Line("service <-", request.method + " " + request.target);
    if (request.path == billingExistsApi) Line("service ->", "404: the job is not known yet, so the filter reports it");
    if (request.path == cupsJobApi) Line("", "job document: " + request.body.substr(0, request.body.size() - 1));
  }
  // Taken before the job is cancelled or settles: when the job goes on, the backup is expected to
  // be gone by the end.
  const std::optional<FileSnapshot> backup = BackupOnceRecorded(server, job);
  const std::string backupPath = backup ? backup->path : "";
  const std::string backupCopy = ScratchFolder() + "/backup-seen.pdf";
  // The snapshot is written out with its recorded mode, so the next line describes the backup as
  // it was during the report, whatever has become of the original since.
  if (backup && backup->content) WriteFile(backupCopy, *backup->content, *backup->mode);
  Line("backup", backupPath + " while the service decided: " + DescribeWithMode(backupCopy));
  Line("service ->", "200 " + answer + (hold ? ": hold the job back" : ": the job may go on"));

  if (hold) {
    // Time for a filter that wrongly passed the job on to finish; one that holds it back is still
    // counted as running below.
    std::this_thread::sleep_for(500ms);
    Line("filter", "passes nothing on and waits to be stopped (" +
                       std::to_string(RunningProcesses("zrk-filter").size()) + " zrk-filter running)");
    CupsScheduler::Client({"cancel", std::to_string(job)});
    Line("agent", "cancels job " + std::to_string(job) + " with the scheduler");
  }
  // The printed output is read only once the job has settled, so that it is not compared
  // half-written.
  const std::string state = CupsScheduler::WaitForJobToSettle(job, 30s);
  const std::optional<std::string> printed = server.Printed(job);
  const std::optional<std::string> backedUp = backup ? backup->content : std::nullopt;
  if (printed && !printed->empty()) {
    WriteFile(ScratchFolder() + "/printed.pdf", *printed);
    // Compares whole contents, byte for byte. Without a recorded backup the two differ, since an
    // empty optional never equals one that holds a value.
    Line("printer", "received " + Describe(ScratchFolder() + "/printed.pdf") +
                        (printed == backedUp ? ": identical to the backup the service was given"
                                             : ": DIFFERS from the backup the service was given"));
  } else {
    Line("printer", "received nothing");
  }
  Line("job " + std::to_string(job), state + "; zrk-filter processes left: " + std::to_string(FiltersLeftAfter(3s)) +
                                         "; backup " + (Exists(backupPath) ? "kept for the service" : "removed"));
  // Held back, the job must end as canceled with nothing printed and its backup still there. Let
  // go, it must complete with output equal to the backup, and the backup must be removed. The
  // count of remaining filters is only shown and does not affect the verdict.
  const bool asExpected = hold ? (state == "canceled" && (!printed || printed->empty()) && Exists(backupPath))
                               : (state == "completed" && printed && printed == backedUp && !Exists(backupPath));
  std::cout << (asExpected ? "done: the system behaved as it should" : "UNEXPECTED: see /var/log/cups/error_log")
            << std::endl;
  return asExpected ? 0 : 1;
}
