#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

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

// Why the record for argv could not be built, in plain words for the administrator, told by the
// exception its constructor threw: the first missing source in the order the constructor reads
// them, or what is wrong with the copies argument.
inline std::string DescribeRecordFailure(char** argv, const std::exception& failure) {
  const char* copies = argv[4] != nullptr ? argv[4] : "";
  if (dynamic_cast<const std::out_of_range*>(&failure) != nullptr) {
    return std::string("the copies argument ") + copies + " is out of range";
  }
  if (dynamic_cast<const std::invalid_argument*>(&failure) != nullptr) {
    return copies[0] == '\0' ? "the copies argument is empty"
                             : std::string("the copies argument ") + copies + " is not a number";
  }
  const std::pair<const char*, const char*> sources[] = {
      {argv[1], "filter argument 1 (the job id) is missing"},
      {argv[2], "filter argument 2 (the user) is missing"},
      {std::getenv("PRINTER"), "the PRINTER environment variable is not set"},
      {argv[3], "filter argument 3 (the title) is missing"},
      {argv[5], "filter argument 5 (the options) is missing"},
      {argv[4], "filter argument 4 (the copies) is missing"},
  };
  for (const auto& [source, missing] : sources) {
    if (source == nullptr) return missing;
  }
  return failure.what();
}

}  // namespace AgentUnix
