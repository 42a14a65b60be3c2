/*
 * The constructor writes a shell script that appends to two record files, which the readers parse
 * afresh each time they are asked.
 */
#include "StandInSystemctl.h"

#include <sys/stat.h>

#include "Files.h"
#include "LogLines.h"

namespace ZrkTest {

StandInSystemctl::StandInSystemctl()
    : bin_(ScratchFolder() + "/bin"),
      callsPath_(ScratchFolder() + "/systemctl.calls"),
      timesPath_(ScratchFolder() + "/systemctl.times") {
  mkdir(bin_.c_str(), 0755);
  WriteFile(callsPath_, "", 0666);
  WriteFile(timesPath_, "", 0666);
  // "$*" joins the arguments with spaces, so "restart cups" stays one line.
  WriteFile(bin_ + "/systemctl", "#!/bin/sh\necho \"$*\" >> " + callsPath_ + "\ndate +%s.%N >> " + timesPath_ + "\n",
            0755);
}

std::vector<std::string> StandInSystemctl::Calls() const { return Lines(ReadFile(callsPath_)); }

std::vector<double> StandInSystemctl::CallTimes() const {
  std::vector<double> times;
  // A double near 1.7e9 resolves about 0.24 microseconds, coarser than the nanoseconds written.
  for (const std::string& line : Lines(ReadFile(timesPath_))) times.push_back(std::stod(line));
  return times;
}

}  // namespace ZrkTest
