#pragma once

#include <cstdlib>
#include <optional>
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
// job document. The filter builds it from its JobInvocation (filter/JobInvocation.h).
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

  // From the job's texts as they were read from the filter's arguments and environment, in the
  // order of the members they fill. Of them only the queue can be missing (PRINTER unset), which
  // fails as a missing source below; the copies text is read as a number, with its failures below.
  sCupsJob(std::string jobId, std::string user, const std::optional<std::string>& printer, std::string title,
           std::string options, const std::string& copies)
      : JobId(std::move(jobId)),
        UserName(std::move(user)),
        PrinterName(Present(printer, "the PRINTER environment variable is not set")),
        JobTitle(std::move(title)),
        AdditionalOptions(std::move(options)),
        Copies(CopiesNumber(copies)) {}

  // The record's interface form: from a filter's argument vector as main received it (1 job id,
  // 2 user, 3 title, 4 copies, 5 options) and the PRINTER variable. The filter itself reads its
  // arguments once, in its JobInvocation, and builds its record from there. The sources are read
  // in the order of the members they fill (a braced list is evaluated in its order), so the first
  // bad one is the one reported: a missing one (a null entry, PRINTER unset) as std::logic_error, a
  // copies text without digits as std::invalid_argument and one out of range as std::out_of_range,
  // each a JobRecordFailure too.
  explicit sCupsJob(char** argv)
      : sCupsJob{Present(argv[1], "filter argument 1 (the job id) is missing"),
                 Present(argv[2], "filter argument 2 (the user) is missing"),
                 Present(std::getenv("PRINTER"), "the PRINTER environment variable is not set"),
                 Present(argv[3], "filter argument 3 (the title) is missing"),
                 Present(argv[5], "filter argument 5 (the options) is missing"),
                 Present(argv[4], "filter argument 4 (the copies) is missing")} {}

 private:
  // A missing source fails as constructing a string from a null pointer would.
  [[noreturn]] static void Missing(const char* missing) {
    throw JobRecordError<std::logic_error>("basic_string::_M_construct null not valid", missing);
  }
  static const char* Present(const char* source, const char* missing) {
    if (source == nullptr) Missing(missing);
    return source;
  }
  static const std::string& Present(const std::optional<std::string>& source, const char* missing) {
    if (!source) Missing(missing);
    return *source;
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
