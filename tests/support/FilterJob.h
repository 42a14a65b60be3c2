#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "JobRecords.h"
#include "Process.h"

namespace ZrkTest {

// A run of the real zrk-filter as CUPS starts it: argv[0] is the queue name, then job id,
// user, title, copies, options and, optionally, the input file; the environment holds what
// the filter reads (DEVICE_URI, PRINTER) and what the scheduler sets besides.
struct FilterJob : JobTexts {
  std::string deviceUri = "zrk://office";
  std::vector<std::string> extraEnvironment;
  std::string data;
  std::optional<std::string> inputFile;  // when set: the seventh argument
  mode_t umask = 077;                    // the scheduler's umask for filters

  // How the administrator's lines name the job: "Job 42 on Office".
  std::string Name() const { return "Job " + jobId + (printer.empty() ? "" : " on " + printer); }

  ProcessSpec Spec() const {
    ProcessSpec spec;
    spec.program = ZRK_FILTER_PATH;
    spec.arguments = {printer, jobId, user, title, copies, options};
    if (inputFile) spec.arguments.push_back(*inputFile);
    spec.environment = {"PATH=/usr/bin:/bin", "TMPDIR=/var/spool/cups/tmp", "CONTENT_TYPE=application/pdf"};
    if (!printer.empty()) spec.environment.push_back("PRINTER=" + printer);
    if (!deviceUri.empty()) spec.environment.push_back("DEVICE_URI=" + deviceUri);
    spec.environment.insert(spec.environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    spec.input = data;
    spec.umask = umask;
    return spec;
  }
};

}  // namespace ZrkTest
