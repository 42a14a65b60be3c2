// zrk-filter: the CUPS filter in front of the agent's printers. CUPS runs it once per job:
//   zrk-filter job-id user title copies options [file]
// It holds the whole job in memory, lets the job monitor report it to the print agent service,
// and passes it on unchanged unless the service holds it back.
#include <clocale>
#include <cstring>
#include <memory>

#include "common/Constants.h"
#include "common/Log.h"
#include "common/Signals.h"
#include "filter/CUPSMonitor.h"
#include "filter/JobInvocation.h"
#include "filter/Pipes.h"
#include "filter/StdIn.h"

using namespace AgentUnix;

namespace {

// The job's data, or nothing when it cannot be had; the failure is told, and the job stops.
std::unique_ptr<MultiPartBuffer> ReadJob(const JobInvocation& job) {
  try {
    return job.inputFile ? ReadInputFile(*job.inputFile) : ReadStdIn();
  } catch (const InputFileError& error) {
    if (error.WhatFailed() == InputFileError::Kind::CannotOpen) {
      Log::Error(" Error opening {0}", *job.inputFile);
    } else {
      Log::Error(" {}", error.what());
    }
    Log::CupsError("{} stops: {}", job.name, error.Cause());
  } catch (const StdinReadError& error) {
    Log::Error(" {}", error.what());
    Log::CupsError("{} stops: its data cannot be read from standard input: {}", job.name, std::strerror(error.Errno()));
  } catch (const std::exception& error) {
    Log::Error(" {}", error.what());
    Log::CupsError("{} stops: its data cannot be read: {}", job.name, error.what());
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the first log line: when nobody reads standard error any more, a line must fail,
  // not end the program with the job or the event still in hand.
  Signals::IgnoreBrokenPipes();
  if (argc != 6 && argc != 7) {
    Log::Error(" Invalid args");
    Log::CupsError(
        "zrk-filter stops: CUPS runs it with 5 or 6 arguments (job id, user, title, copies, options "
        "and an optional file), not {}",
        argc - 1);
    return Constants::invalidArgumentsExitStatus;
  }
  Log::Debug(" Starting zrk-filter");
  std::setlocale(LC_ALL, "");
  // The administrator's lines stay in the C locale, the texts of the system's errors among them,
  // so they read, and are found, as the manual pages quote them on every server.
  std::setlocale(LC_MESSAGES, "C");
  EnlargePipeBuffers();
  const JobInvocation job = JobInvocation::Read(argv);

  const std::unique_ptr<MultiPartBuffer> buffer = ReadJob(job);
  if (!buffer) {
    return 1;
  }
  if (buffer->TotalSize == 0) {
    Log::Error(" Stdin buffer is empty");
    Log::CupsError("{} stops: it holds no data", job.name);
    return 1;
  }

  CUPSMonitor monitor;
  return monitor.ProcessFilter(buffer.get(), job);
}
