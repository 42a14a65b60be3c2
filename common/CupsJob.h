#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace AgentUnix {

// One print job as the agent service sees it. Each field bears the name of its key in the
// job document. Built by the filter from its command line and the PRINTER variable.
struct sCupsJob {
  std::string JobId;
  std::string UserName;
  std::string PrinterName;
  std::string JobTitle;
  std::string AdditionalOptions;
  std::string CupsPdfPath;
  int Copies = 0;
  int MonoPages = 0;
  int ColorPages = 0;
  int Quality = 0;
  double PageWidth = 0.0;
  double PageHeight = 0.0;

  // argv is the filter's argument vector: 1 job id, 2 user, 3 title, 4 copies, 5 options.
  // The members are filled in declaration order, so the first bad source is the one reported.
  explicit sCupsJob(char** argv)
      : JobId(Present(argv[1])),
        UserName(Present(argv[2])),
        PrinterName(Present(std::getenv("PRINTER"))),
        JobTitle(Present(argv[3])),
        AdditionalOptions(Present(argv[5])),
        Copies(std::stoi(Present(argv[4]))) {}

 private:
  // A missing source fails as constructing a string from a null pointer would.
  static const char* Present(const char* source) {
    if (source == nullptr) {
      throw std::logic_error("basic_string::_M_construct null not valid");
    }
    return source;
  }
};

}  // namespace AgentUnix
