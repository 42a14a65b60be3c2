#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace AgentUnix {

// Why a job record could not be built, in plain words for the administrator, beside the text of
// the standard exception that carries it.
class JobRecordError {
 public:
  explicit JobRecordError(std::string cause) : cause_(std::move(cause)) {}
  virtual ~JobRecordError() = default;
  const std::string& Cause() const noexcept { return cause_; }

 private:
  std::string cause_;
};

// The standard exception a bad source has always given (its type and text unchanged), which also
// says which source was bad.
template <typename Standard>
class BadJobSource : public Standard, public JobRecordError {
 public:
  BadJobSource(const char* what, std::string cause) : Standard(what), JobRecordError(std::move(cause)) {}
};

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
      : JobId(Present(argv[1], "filter argument 1 (the job id) is missing")),
        UserName(Present(argv[2], "filter argument 2 (the user) is missing")),
        PrinterName(Present(std::getenv("PRINTER"), "the PRINTER environment variable is not set")),
        JobTitle(Present(argv[3], "filter argument 3 (the title) is missing")),
        AdditionalOptions(Present(argv[5], "filter argument 5 (the options) is missing")),
        Copies(CopiesOf(Present(argv[4], "filter argument 4 (the copies) is missing"))) {}

 private:
  // A missing source fails as constructing a string from a null pointer would.
  static const char* Present(const char* source, const char* cause) {
    if (source == nullptr) {
      throw BadJobSource<std::logic_error>("basic_string::_M_construct null not valid", cause);
    }
    return source;
  }

  // The copies argument read as std::stoi reads it, failing as std::stoi fails.
  static int CopiesOf(const char* text) {
    const std::string copies = text;
    try {
      return std::stoi(copies);
    } catch (const std::invalid_argument& error) {
      throw BadJobSource<std::invalid_argument>(
          error.what(), copies.empty() ? "the copies argument is empty" : "the copies argument " + copies + " is not a number");
    } catch (const std::out_of_range& error) {
      throw BadJobSource<std::out_of_range>(error.what(), "the copies argument " + copies + " is out of range");
    }
  }
};

}  // namespace AgentUnix
