// zrk-filter: the CUPS filter in front of the agent's printers. CUPS runs it once per job:
//   zrk-filter job-id user title copies options [file]
// It holds the whole job in memory, lets the job monitor report it to the print agent service,
// and passes it on unchanged unless the service holds it back.
#include <clocale>
#include <csignal>
#include <memory>

#include "CUPSMonitor.h"
#include "Log.h"
#include "Pipes.h"
#include "StdIn.h"

using namespace AgentUnix;

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    Log::Error(" Invalid args");
    return 22;
  }
  Log::Debug(" Starting zrk-filter");
  std::signal(SIGPIPE, SIG_IGN);
  std::setlocale(LC_ALL, "");
  EnlargePipeBuffers();

  std::unique_ptr<MultiPartBuffer> buffer;
  try {
    buffer = argc == 7 ? ReadInputFile(argv[6]) : ReadStdIn();
  } catch (const InputFileError& error) {
    if (error.WhatFailed() == InputFileError::Kind::CannotOpen) {
      Log::Error(" Error opening {0}", argv[6]);
    } else {
      Log::Error(" {}", error.what());
    }
    return 1;
  } catch (const std::exception& error) {
    Log::Error(" {}", error.what());
    return 1;
  }
  if (buffer->TotalSize == 0) {
    Log::Error(" Stdin buffer is empty");
    return 1;
  }

  CUPSMonitor monitor;
  return monitor.ProcessFilter(buffer.get(), argc, argv);
}
