#include "filter/JobInvocation.h"

#include <cstdlib>

namespace AgentUnix {
namespace {

std::string TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

std::optional<std::string> TextIfSet(const char* text) {
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

std::string JobName(const std::string& jobId, const std::optional<std::string>& queue) {
  std::string name = "Job " + jobId;
  // A queue set but empty is left out too: id 42 gives "Job 42", not "Job 42 on ".
  if (queue && !queue->empty()) {
    name += " on " + *queue;
  }
  return name;
}

}  // namespace

JobInvocation JobInvocation::Read(char** argv) {
  JobInvocation job;
  job.invokedAt = std::chrono::steady_clock::now();
  job.jobId = TextOrEmpty(argv[1]);
  job.user = TextOrEmpty(argv[2]);
  job.title = TextOrEmpty(argv[3]);
  job.copies = TextOrEmpty(argv[4]);
  job.options = TextOrEmpty(argv[5]);
  job.inputFile = TextIfSet(argv[6]);  // the closing null when CUPS names no file
  job.printer = TextIfSet(std::getenv("PRINTER"));
  job.deviceUri = TextOrEmpty(std::getenv("DEVICE_URI"));
  job.printerStateReasons = TextOrEmpty(std::getenv("PRINTER_STATE_REASONS"));
  job.ppd = TextIfSet(std::getenv("PPD"));
  // The scheduler says which it runs; a run outside it prints a document.
  job.fileType = TextOrEmpty(std::getenv("CUPS_FILETYPE"));
  if (job.fileType.empty()) job.fileType = "document";
  job.name = JobName(job.jobId, job.printer);
  return job;
}

// Not argv's order: the queue precedes the title, and copies come last.
sCupsJob JobInvocation::Record() const { return sCupsJob(jobId, user, printer, title, options, copies); }

}  // namespace AgentUnix
