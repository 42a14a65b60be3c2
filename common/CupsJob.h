#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace AgentUnix {

// Why a job record cannot be built, in plain words for the administrator ("the PRINTER
// environment variable is not set"). The exception that carries it is the one the standard
// library would throw for the same source, with the standard text as its what().
class JobRecordFailure {
 public:
  explicit JobRecordFailure(std::string cause) : cause_(std::move(cause)) {}
  virtual ~JobRecordFailure() = default;
  const std::string& Cause() const noexcept { return cause_; }
  // The standard text, as what() of the exception gives it.
  virtual const char* StandardText() const noexcept = 0;

 private:
  std::string cause_;
};

template <typename StandardError>
class JobRecordError final : public StandardError, public JobRecordFailure {
 public:
  JobRecordError(const char* standardText, std::string cause)
      : StandardError(standardText), JobRecordFailure(std::move(cause)) {}
  const char* StandardText() const noexcept override { return this->what(); }
};

// One print job as the agent service sees it. Each field bears the name of its key in the
// job document. Built by the filter from its command line and the PRINTER variable.
struct sCupsJob {
  // Where the fields come from; a null source is a missing one.
  struct Sources {
    const char* jobId = nullptr;    // filter argument 1
    const char* user = nullptr;     // filter argument 2
    const char* printer = nullptr;  // the PRINTER variable
    const char* title = nullptr;    // filter argument 3
    const char* options = nullptr;  // filter argument 5
    const char* copies = nullptr;   // filter argument 4
  };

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

  // The members are filled in declaration order, so the first bad source is the one reported:
  // a missing one as std::logic_error, a copies text without digits as std::invalid_argument and
  // one out of range as std::out_of_range, each a JobRecordFailure too.
  explicit sCupsJob(const Sources& sources)
      : JobId(Present(sources.jobId, "filter argument 1 (the job id) is missing")),
        UserName(Present(sources.user, "filter argument 2 (the user) is missing")),
        PrinterName(Present(sources.printer, "the PRINTER environment variable is not set")),
        JobTitle(Present(sources.title, "filter argument 3 (the title) is missing")),
        AdditionalOptions(Present(sources.options, "filter argument 5 (the options) is missing")),
        Copies(CopiesNumber(Present(sources.copies, "filter argument 4 (the copies) is missing"))) {}

  // argv is the filter's argument vector: 1 job id, 2 user, 3 title, 4 copies, 5 options.
  explicit sCupsJob(char** argv)
      : sCupsJob(Sources{argv[1], argv[2], std::getenv("PRINTER"), argv[3], argv[5], argv[4]}) {}

 private:
  // A missing source fails as constructing a string from a null pointer would.
  static const char* Present(const char* source, const char* missing) {
    if (source == nullptr) {
      throw JobRecordError<std::logic_error>("basic_string::_M_construct null not valid", missing);
    }
    return source;
  }

  // The leading decimal number of the text, as std::stoi reads it, with its failures.
  static int CopiesNumber(const std::string& text) {
    try {
      return std::stoi(text);
    } catch (const std::out_of_range& error) {
      throw JobRecordError<std::out_of_range>(error.what(), "the copies argument " + text + " is out of range");
    } catch (const std::invalid_argument& error) {
      throw JobRecordError<std::invalid_argument>(
          error.what(),
          text.empty() ? "the copies argument is empty" : "the copies argument " + text + " is not a number");
    }
  }
};

}  // namespace AgentUnix
