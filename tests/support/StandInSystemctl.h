#pragma once

#include <string>
#include <vector>

namespace ZrkTest {

// A stand-in systemctl for the programs that restart CUPS: a script in the scratch folder's bin,
// which a program finds first on the PATH it is given. Each call adds a line with its arguments to
// one record and a line with the time it came to another. Anyone may write the records, so a
// program run as an unprivileged user may call it too.
class StandInSystemctl {
 public:
  StandInSystemctl();

  // "PATH=..." for the program's environment: the stand-in's folder, then /usr/bin and /bin.
  std::string PathVariable() const { return "PATH=" + bin_ + ":/usr/bin:/bin"; }
  // Each call's arguments, a line each ("restart cups\n"), in the order they came.
  std::vector<std::string> Calls() const;
  // When each call came, in wall-clock seconds since the epoch, in the same order.
  std::vector<double> CallTimes() const;

 private:
  std::string bin_;
  std::string callsPath_;
  std::string timesPath_;
};

}  // namespace ZrkTest
