#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/CupsJob.h"

namespace AgentUnix {

// One job as CUPS hands it to the filter, read once at the entry:
//   zrk-filter job-id user title copies options [file]
// with DEVICE_URI, PRINTER, PRINTER_STATE_REASONS, PPD and CUPS_FILETYPE in the environment. This is the one place
// of the filter that knows where CUPS puts each of them: everything below the entry takes what it
// needs of the job's invocation from here, its job record too, never from argv or the environment.
struct JobInvocation {
  std::string jobId;
  std::string user;
  std::string title;
  std::string copies;  // as CUPS wrote it; the job record reads the number
  std::string options;
  std::optional<std::string> inputFile;  // filter argument 6, when CUPS names the job's file
  std::optional<std::string> printer;    // the queue; unset is not the same as empty
  std::string deviceUri;                 // unset counts as empty: no printer of the agent's
  std::string printerStateReasons;       // the queue's reasons as the job started, "a,b" or "none"
  std::optional<std::string> ppd;        // the queue's PPD, which the scheduler names for a PPD queue
  std::string fileType;                  // what this run prints: "document", or "job-sheet" for a banner
  // When the filter read it: the scheduler starts every filter of the chain as the job's processing
  // starts, so this is when the scheduler began to count the job's time.
  std::chrono::steady_clock::time_point invokedAt;
  // How the administrator's lines name the job: "Job 42 on Office", or "Job 42" without a queue.
  std::string name;

  // From the argument vector as main received it (6 or 7 elements and the closing null) and the
  // environment.
  static JobInvocation Read(char** argv);

  // The job record of these texts. Throws what the record throws (JobRecordFailure): for an unset
  // queue, and for a copies text that is no number.
  sCupsJob Record() const;
};

}  // namespace AgentUnix
