// The job record as the filter builds it from its argument vector and the PRINTER variable.
#include <gmock/gmock.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "CupsJob.h"
#include "RowName.h"

namespace {

using AgentUnix::sCupsJob;

// An argument vector as CUPS hands it to the filter; a missing entry is a null pointer.
class ArgumentVector {
 public:
  explicit ArgumentVector(std::vector<std::optional<std::string>> arguments) : texts_(std::move(arguments)) {
    for (auto& text : texts_) {
      pointers_.push_back(text ? text->data() : nullptr);
    }
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }
  std::string& Text(std::size_t index) { return *texts_[index]; }

 private:
  std::vector<std::optional<std::string>> texts_;
  std::vector<char*> pointers_;
};

ArgumentVector FilterArguments(const char* copies, const char* options = "media=A4") {
  return ArgumentVector({"zrk-filter", "42", "alice", "Report", copies, options});
}

// Sets or unsets PRINTER for one test and puts the old value back afterwards.
class PrinterVariable {
 public:
  explicit PrinterVariable(const char* value) {
    if (const char* old = std::getenv("PRINTER")) saved_ = old;
    if (value) {
      setenv("PRINTER", value, 1);
    } else {
      unsetenv("PRINTER");
    }
  }
  ~PrinterVariable() {
    if (saved_) {
      setenv("PRINTER", saved_->c_str(), 1);
    } else {
      unsetenv("PRINTER");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// Runs the constructor and tells what left it: the exception's exact type and text, or "".
struct Failure {
  std::string type;
  std::string text;
};
Failure FailureOf(char** argv) {
  try {
    sCupsJob job(argv);
    return {};
  } catch (const std::exception& error) {
    return {typeid(error).name(), error.what()};
  }
}

const std::string logicError = typeid(std::logic_error).name();
const std::string invalidArgument = typeid(std::invalid_argument).name();
const std::string outOfRange = typeid(std::out_of_range).name();
const std::string nullNotValid = "basic_string::_M_construct null not valid";

TEST(JobRecord, TakesEachFieldFromItsSource) {
  PrinterVariable printer("Office");
  auto argv = FilterArguments("2");
  const sCupsJob job(argv.get());
  EXPECT_EQ(job.JobId, "42");
  EXPECT_EQ(job.UserName, "alice");
  EXPECT_EQ(job.JobTitle, "Report");
  EXPECT_EQ(job.Copies, 2);
  EXPECT_EQ(job.AdditionalOptions, "media=A4");
  EXPECT_EQ(job.PrinterName, "Office");
  EXPECT_EQ(job.CupsPdfPath, "");
  EXPECT_EQ(job.MonoPages, 0);
  EXPECT_EQ(job.ColorPages, 0);
  EXPECT_EQ(job.Quality, 0);
  EXPECT_EQ(job.PageWidth, 0.0);
  EXPECT_EQ(job.PageHeight, 0.0);
}

TEST(JobRecord, KeepsCopiesOfTheTextsNotPointersIntoThem) {
  PrinterVariable printer("Office");
  auto argv = FilterArguments("2");
  const sCupsJob job(argv.get());
  argv.Text(1).assign("xx");
  argv.Text(2).assign("xxxxx");
  argv.Text(3).assign("xxxxxx");
  argv.Text(5).assign("xxxxxxxx");
  setenv("PRINTER", "Elsewhere", 1);
  EXPECT_EQ(job.JobId, "42");
  EXPECT_EQ(job.UserName, "alice");
  EXPECT_EQ(job.JobTitle, "Report");
  EXPECT_EQ(job.AdditionalOptions, "media=A4");
  EXPECT_EQ(job.PrinterName, "Office");
}

struct CopiesCase {
  const char* name;
  const char* text;
  int copies;              // when the conversion succeeds
  std::string failure;     // the exception type when it does not
};
void PrintTo(const CopiesCase& row, std::ostream* out) { *out << row.name; }

class CopiesConversion : public testing::TestWithParam<CopiesCase> {};

TEST_P(CopiesConversion, ReadsTheLeadingDecimalNumber) {
  PrinterVariable printer("Office");
  const auto& row = GetParam();
  auto argv = FilterArguments(row.text);
  if (row.failure.empty()) {
    EXPECT_EQ(sCupsJob(argv.get()).Copies, row.copies);
  } else {
    const Failure failure = FailureOf(argv.get());
    EXPECT_EQ(failure.type, row.failure);
    EXPECT_EQ(failure.text, "stoi");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopiesConversion,
    testing::Values(CopiesCase{"LeadingBlank", " 7", 7, ""},
                    CopiesCase{"LeadingWhiteSpace", "\t\n 7", 7, ""},
                    CopiesCase{"Plus", "+2", 2, ""},
                    CopiesCase{"MinusOne", "-1", -1, ""},
                    CopiesCase{"Zero", "0", 0, ""},
                    CopiesCase{"LeadingZeros", "007", 7, ""},
                    CopiesCase{"Largest", "2147483647", INT_MAX, ""},
                    CopiesCase{"Smallest", "-2147483648", INT_MIN, ""},
                    CopiesCase{"TrailingWords", "3 copies", 3, ""},
                    CopiesCase{"Hexadecimal", "0x10", 0, ""},
                    CopiesCase{"TrailingLetters", "12abc", 12, ""},
                    CopiesCase{"OneAboveLargest", "2147483648", 0, outOfRange},
                    CopiesCase{"OneBelowSmallest", "-2147483649", 0, outOfRange},
                    CopiesCase{"TwentyDigits", "99999999999999999999", 0, outOfRange},
                    CopiesCase{"MinusTwentyDigits", "-99999999999999999999", 0, outOfRange},
                    CopiesCase{"Empty", "", 0, invalidArgument},
                    CopiesCase{"Blank", " ", 0, invalidArgument},
                    CopiesCase{"Letters", "abc", 0, invalidArgument},
                    CopiesCase{"LoneMinus", "-", 0, invalidArgument},
                    CopiesCase{"LonePlus", "+", 0, invalidArgument},
                    CopiesCase{"TwoSigns", "+-1", 0, invalidArgument},
                    CopiesCase{"LetterFirst", "x1", 0, invalidArgument}),
    ZrkTest::RowName());

// Each missing source, alone: a null entry at each argument the record reads, or no PRINTER.
TEST(JobRecord, AMissingSourceFailsAsANullString) {
  for (std::size_t missing = 1; missing <= 5; ++missing) {
    PrinterVariable printer("Office");
    std::vector<std::optional<std::string>> arguments{"zrk-filter", "42", "alice", "Report", "2", "media=A4"};
    arguments[missing].reset();
    ArgumentVector argv(arguments);
    const Failure failure = FailureOf(argv.get());
    EXPECT_EQ(failure.type, logicError) << "argument " << missing;
    EXPECT_EQ(failure.text, nullNotValid) << "argument " << missing;
  }
  PrinterVariable unset(nullptr);
  auto argv = FilterArguments("2");
  const Failure failure = FailureOf(argv.get());
  EXPECT_EQ(failure.type, logicError);
  EXPECT_EQ(failure.text, nullNotValid);
}

// The texts are read before the copies are converted, so a missing text wins over bad copies.
TEST(JobRecord, AMissingTextIsReportedBeforeBadCopies) {
  for (const char* badCopies : {"abc", "2147483648"}) {
    {
      PrinterVariable unset(nullptr);
      auto argv = FilterArguments(badCopies);
      const Failure failure = FailureOf(argv.get());
      EXPECT_EQ(failure.type, logicError) << badCopies;
      EXPECT_EQ(failure.text, nullNotValid) << badCopies;
    }
    PrinterVariable printer("Office");
    ArgumentVector argv({"zrk-filter", "42", "alice", "Report", badCopies, std::nullopt});
    const Failure failure = FailureOf(argv.get());
    EXPECT_EQ(failure.type, logicError) << badCopies;
    EXPECT_EQ(failure.text, nullNotValid) << badCopies;
  }
}

TEST(JobRecord, AcceptsEmptyTexts) {
  PrinterVariable printer("");
  ArgumentVector argv({"zrk-filter", "", "", "", "1", ""});
  const sCupsJob job(argv.get());
  EXPECT_EQ(job.JobId, "");
  EXPECT_EQ(job.UserName, "");
  EXPECT_EQ(job.JobTitle, "");
  EXPECT_EQ(job.AdditionalOptions, "");
  EXPECT_EQ(job.PrinterName, "");
  EXPECT_EQ(job.Copies, 1);
}

TEST(JobRecord, StoresBytesOutsideAsciiUnchanged) {
  const std::string title = "R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xFF\x80\x7F\x01";
  const std::string user = "j\xC3\xBCrgen";
  const std::string queue = "B\xC3\xBCro";
  PrinterVariable printer(queue.c_str());
  ArgumentVector argv({"zrk-filter", "42", user, title, "1", "media=A4 job-name=\xC3\xA9", "/tmp/input"});
  const sCupsJob job(argv.get());
  EXPECT_EQ(job.UserName, user);
  EXPECT_EQ(job.JobTitle, title);
  EXPECT_EQ(job.PrinterName, queue);
  EXPECT_EQ(job.AdditionalOptions, "media=A4 job-name=\xC3\xA9");
}

}  // namespace
