#include "PrintServer.h"

#include <cstdlib>
#include <stdexcept>

#include "Files.h"
#include "JobDocumentMember.h"

namespace ZrkTest {
namespace {

// Runs as root (mode 0700), or as the user who runs the tests and owns the scratch folder, so
// it may write there; writes each job whole, then renames it, so a test never reads half a job.
std::string BackendScript(const std::string& printedFolder) {
  return "#!/bin/sh\n"
         "if [ $# -eq 0 ]; then echo 'direct zrk \"Unknown\" \"zrk test printer\"'; exit 0; fi\n"
         "cat ${6:+\"$6\"} > '" +
         printedFolder + "/.job-'\"$1\" && mv '" + printedFolder + "/.job-'\"$1\" '" + printedFolder + "/job-'\"$1\"\n";
}

// The scheduler runs filters and notifiers as user lp, who may not be able to reach the build
// folder (a checkout under /root, say): give it copies in the namespace's own scratch folder.
std::string CopyForTheScheduler(const std::string& program) {
  const std::string folder = ScratchFolder() + "/programs";
  std::string copy = folder + program.substr(program.rfind('/'));
  if (system(("mkdir -p '" + folder + "' && cp '" + program + "' '" + copy + "'").c_str()) != 0) {
    throw std::runtime_error("cannot copy " + program);
  }
  return copy;
}

}  // namespace

PrintServer::PrintServer(const std::string& logLevel) : PrintServer(CupsScheduler::Settings{logLevel}) {}

PrintServer::PrintServer(const CupsScheduler::Settings& settings)
    : scheduler(settings), printedFolder_(ScratchFolder() + "/printed") {
  if (system(("mkdir -p '" + printedFolder_ + "'").c_str()) != 0)
    throw std::runtime_error("cannot make " + printedFolder_);
  scheduler.AddFilter("zrk-filter", CopyForTheScheduler(ZRK_FILTER_PATH));
  scheduler.AddNotifier("zrk-notifier", CopyForTheScheduler(ZRK_NOTIFIER_PATH));
  scheduler.AddBackendScript("zrk", BackendScript(printedFolder_), 0700);
  agent.OnRequest([this](const ReceivedRequest& request) { RecordBackup(request); });
  scheduler.Start();
}

PrintServer::~PrintServer() { agent.Stop(); }

void PrintServer::RecordBackup(const ReceivedRequest& request) {
  if (request.path != cupsJobApi) return;
  RunReport report{DocumentMember(request.body, "RunId"), DocumentMember(request.body, "FileType"),
                   DocumentMember(request.body, "Attempt"),
                   FileSnapshot::Of(DocumentMember(request.body, "CupsPdfPath"))};
  std::lock_guard<std::mutex> lock(mutex_);
  reports_[DocumentMember(request.body, "JobId")].push_back(std::move(report));
}

std::optional<FileSnapshot> PrintServer::BackupDuringReport(int jobId) const {
  const std::vector<RunReport> reports = ReportsOf(jobId);
  if (reports.empty()) return std::nullopt;
  return reports.back().backup;
}

std::vector<PrintServer::RunReport> PrintServer::ReportsOf(int jobId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto reports = reports_.find(std::to_string(jobId));
  return reports == reports_.end() ? std::vector<RunReport>() : reports->second;
}

std::string PrintServer::ShippedPpd() { return std::string(ZRK_SOURCE_DIR) + "/filter/zrk-print-agent.ppd"; }

void PrintServer::AddKeepingBackend(const std::string& scheme) {
  scheduler.AddBackendScript(scheme, BackendScript(printedFolder_), 0700);
}

// Reads 16 KiB at a time with a pause between, appending each straight to what the job printed;
// at a signal it ends once the block in hand is written, as a backend that stops between two
// writes to its printer: what it had read is what printed.
void PrintServer::AddSlowKeepingBackend(const std::string& scheme) {
  scheduler.AddBackendScript(scheme,
                             "#!/bin/sh\n"
                             "if [ $# -eq 0 ]; then echo 'direct " +
                                 scheme +
                                 " \"Unknown\" \"slow printer\"'; exit 0; fi\n"
                                 "out='" +
                                 printedFolder_ +
                                 "/job-'\"$1\"\n"
                                 "stopping=\n"
                                 "trap 'stopping=1' TERM\n"
                                 ": > \"$out\"\n"
                                 "while :; do\n"
                                 "  before=$(stat -c %s \"$out\")\n"
                                 "  dd bs=16384 count=1 status=none >> \"$out\"\n"
                                 "  [ \"$(stat -c %s \"$out\")\" -gt \"$before\" ] || exit 0\n"
                                 "  [ -z \"$stopping\" ] || exit 0\n"
                                 "  sleep 0.02\n"
                                 "done\n",
                             0700);
}

void PrintServer::AddQueue(const std::string& name, const std::string& deviceUri, const std::string& ppd) {
  const ProcessResult result = CupsScheduler::Client({"lpadmin", "-p", name, "-E", "-v", deviceUri, "-P", ppd});
  if (result.exitStatus != 0) throw std::runtime_error("lpadmin failed: " + result.errors);
}

int PrintServer::Print(const std::string& queue, const std::string& file, const std::vector<std::string>& lpOptions) {
  std::vector<std::string> arguments{"lp", "-d", queue};
  arguments.insert(arguments.end(), lpOptions.begin(), lpOptions.end());
  arguments.push_back(file);
  const ProcessResult result = CupsScheduler::Client(arguments);
  const int jobId = CupsScheduler::JobIdFromLpOutput(result.output);
  if (jobId < 0) throw std::runtime_error("lp failed: " + result.output + result.errors);
  return jobId;
}

int PrintServer::SendDocuments(const std::string& queue, const std::vector<std::string>& files) {
  std::vector<std::string> arguments{ZRK_SEND_DOCUMENTS_PATH, queue};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const ProcessResult result = CupsScheduler::Client(arguments);
  if (result.exitStatus != 0) throw std::runtime_error("zrk-send-documents failed: " + result.errors);
  return std::stoi(result.output);
}

std::optional<std::string> PrintServer::Printed(int jobId) const {
  const std::string path = printedFolder_ + "/job-" + std::to_string(jobId);
  if (!Exists(path)) return std::nullopt;
  return ReadFile(path);
}

}  // namespace ZrkTest
