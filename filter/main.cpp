// zrk-filter: the CUPS filter in front of the agent's printers. CUPS runs it once per job:
//   zrk-filter job-id user title copies options [file]
// It holds the whole job in memory, lets the job monitor report it to the print agent service,
// and passes it on unchanged unless the service holds it back.
#include <clocale>
#include <cstring>
#include <memory>

#include "CUPSMonitor.h"
#include "Constants.h"
#include "JobName.h"
#include "Log.h"
#include "Pipes.h"
#include "Signals.h"
#include "StdIn.h"

using namespace AgentUnix;

namespace {

// The job's data, or nothing when it cannot be had; the failure is told, and the job stops.
std::unique_ptr<MultiPartBuffer> ReadJob(int argc, char** argv) {
  try {
    return argc == 7 ? ReadInputFile(argv[6]) : ReadStdIn();
  } catch (const InputFileError& error) {
    if (error.WhatFailed() == InputFileError::Kind::CannotOpen) {
      Log::Error(" Error opening {0}", argv[6]);
    } else {
      Log::Error(" {}", error.what());
    }
    Log::CupsError("{} stops: {}", JobName(argv), error.Cause());
  } catch (const StdinReadError& error) {
    Log::Error(" {}", error.what());
    Log::CupsError("{} stops: its data cannot be read from standard input: {}", JobName(argv),
                   std::strerror(error.Errno()));
  } catch (const std::exception& error) {
    Log::Error(" {}", error.what());
    Log::CupsError("{} stops: its data cannot be read: {}", JobName(argv), error.what());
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
    Log::CupsError("zrk-filter stops: CUPS runs it with 5 or 6 arguments (job id, user, title, copies, options "
                   "and an optional file), not {}",
                   argc - 1);
    return Constants::invalidArgumentsExitStatus;
  }
  Log::Debug(" Starting zrk-filter");
  std::setlocale(LC_ALL, "");
  EnlargePipeBuffers();

  const std::unique_ptr<MultiPartBuffer> buffer = ReadJob(argc, argv);
  if (!buffer) {
    return 1;
  }
  if (buffer->TotalSize == 0) {
    Log::Error(" Stdin buffer is empty");
    Log::CupsError("{} stops: it holds no data", JobName(argv));
    return 1;
  }

  CUPSMonitor monitor;
  return monitor.ProcessFilter(buffer.get(), argc, argv);
}
