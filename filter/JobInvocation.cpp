#include "filter/JobInvocation.h"

#include <cstdlib>

namespace AgentUnix {
namespace {

std::string TextOf(const char* text) { return text != nullptr ? text : ""; }

std::optional<std::string> Optional(const char* text) {
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

std::string NameOf(const std::string& jobId, const std::optional<std::string>& queue) {
  std::string name = "Job " + jobId;
  if (queue && !queue->empty()) {
    name += " on " + *queue;
  }
  return name;
}

}  // namespace

JobInvocation JobInvocation::Read(char** argv) {
  JobInvocation job;
  job.invokedAt = std::chrono::steady_clock::now();
  job.jobId = TextOf(argv[1]);
  job.user = TextOf(argv[2]);
  job.title = TextOf(argv[3]);
  job.copies = TextOf(argv[4]);
  job.options = TextOf(argv[5]);
  job.inputFile = Optional(argv[6]);  // the closing null when CUPS names no file
  job.printer = Optional(std::getenv("PRINTER"));
  job.deviceUri = TextOf(std::getenv("DEVICE_URI"));
  job.printerStateReasons = TextOf(std::getenv("PRINTER_STATE_REASONS"));
  job.ppd = Optional(std::getenv("PPD"));
  job.name = NameOf(job.jobId, job.printer);
  return job;
}

sCupsJob::Sources JobInvocation::RecordSources() const {
  sCupsJob::Sources sources;
  sources.jobId = jobId.c_str();
  sources.user = user.c_str();
  sources.printer = printer ? printer->c_str() : nullptr;
  sources.title = title.c_str();
  sources.options = options.c_str();
  sources.copies = copies.c_str();
  return sources;
}

}  // namespace AgentUnix
