// The job record in its interface form, from a filter's argument vector and the PRINTER variable:
// each field from its source, the copies read as a number, and each missing source. The record as
// the filter builds it, from its JobInvocation, is JobInvocationTest's.
#include <gmock/gmock.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ArgumentVector.h"
#include "RowName.h"

#include "common/CupsJob.h"

namespace {

using AgentUnix::sCupsJob;
using ZrkTest::ArgumentVector;

// Constructs job records from made-up argument vectors and a chosen PRINTER, then checks the
// fields or the exception that leaves the constructor. PrinterVariable must be in place before the
// record is constructed, because the printer name is taken from the environment at that moment.
// Failing cases go through FailureOf, which turns the exception into three texts, so that a test
// can compare its type, message and cause separately.
ArgumentVector FilterArguments(const char* copies, const char* options = "media=A4") {
  return ArgumentVector({"zrk-filter", "42", "alice", "Report", copies, options});
}

// Sets or unsets PRINTER for one test and puts the old value back afterwards.
class PrinterVariable {
 public:
  // A null value unsets PRINTER, while an empty string sets it to empty. The old value is copied
  // first, because the pointer from getenv may no longer hold it once setenv or unsetenv has run.
  explicit PrinterVariable(const char* value) {
    if (const char* old = std::getenv("PRINTER")) saved_ = old;
    if (value) {
      setenv("PRINTER", value, 1);
    } else {
      unsetenv("PRINTER");
    }
  }
  // A variable that was unset before is unset again rather than left empty, since the record
  // treats the two differently.
  ~PrinterVariable() {
    if (saved_) {
      setenv("PRINTER", saved_->c_str(), 1);
    } else {
      unsetenv("PRINTER");
    }
  }

 private:
  // Without a value when PRINTER was not set; an empty string means it was set but empty.
  std::optional<std::string> saved_;
};

// Runs the constructor and tells what left it: the most specific of the three standard types the
// exception is, its text, and its cause in plain words; or nothing.
struct Failure {
  std::string type;
  std::string text;
  std::string cause;
};
// The cast looks at the run-time type, so it finds the cause although the handlers hold a
// reference to a standard type. The pointer form gives null for an exception without a cause, and
// the placeholder then shows up in the comparison.
std::string CauseOf(const std::exception& error) {
  const auto* failure = dynamic_cast<const AgentUnix::JobRecordFailure*>(&error);
  return failure != nullptr ? failure->Cause() : "(no cause)";
}
// out_of_range and invalid_argument both derive from logic_error, so their handlers must stand
// before it, or each would be reported as logic_error.
Failure FailureOf(char** argv) {
  try {
    sCupsJob job(argv);
    // Three empty texts, which match none of the expected types, so a record that is constructed
    // against expectation fails the comparison.
    return {};
  } catch (const std::out_of_range& error) {
    return {"out_of_range", error.what(), CauseOf(error)};
  } catch (const std::invalid_argument& error) {
    return {"invalid_argument", error.what(), CauseOf(error)};
  } catch (const std::logic_error& error) {
    return {"logic_error", error.what(), CauseOf(error)};
  } catch (const std::exception& error) {
    return {"another exception", error.what(), CauseOf(error)};
  }
}

const std::string logicError = "logic_error";
const std::string invalidArgument = "invalid_argument";
const std::string outOfRange = "out_of_range";
// The wording of libstdc++ for a string constructed from a null pointer; the tests compare it to
// the letter.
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
  // The members from here on have no source among the arguments or in PRINTER, so they must hold
  // their empty or zero start values.
  EXPECT_EQ(job.CupsPdfPath, "");
  EXPECT_EQ(job.MonoPages, 0);
  EXPECT_EQ(job.ColorPages, 0);
  EXPECT_EQ(job.Quality, 0);
  EXPECT_EQ(job.PageWidth, 0.0);
  EXPECT_EQ(job.PageHeight, 0.0);
}

// An empty failure marks a row that must succeed. Rows of that kind leave out the cause, which
// then defaults to empty.
struct CopiesCase : ZrkTest::Row {
  const char* text;
  int copies;              // when the conversion succeeds
  std::string failure;     // the exception type when it does not
  std::string cause = {};  // and the cause it carries
};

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
    // The message is the same for both exception types, so the type and the cause have to tell the
    // failures apart.
    EXPECT_EQ(failure.text, "stoi");
    EXPECT_EQ(failure.cause, row.cause);
  }
}

// Leading white space is skipped and reading stops at the first character that is not a decimal
// digit: 12abc gives 12, and 0x10 gives 0 because the x ends it. 2147483647 is accepted and
// 2147483648 is out of range. The cause quotes the argument without quotation marks, so the Blank
// row has three spaces in a row: one on either side and the argument itself.
INSTANTIATE_TEST_SUITE_P(
    Table, CopiesConversion,
    testing::Values(
        CopiesCase{"LeadingBlank", " 7", 7, ""}, CopiesCase{"LeadingWhiteSpace", "\t\n 7", 7, ""},
        CopiesCase{"Plus", "+2", 2, ""}, CopiesCase{"MinusOne", "-1", -1, ""}, CopiesCase{"Zero", "0", 0, ""},
        CopiesCase{"LeadingZeros", "007", 7, ""}, CopiesCase{"Largest", "2147483647", INT_MAX, ""},
        CopiesCase{"Smallest", "-2147483648", INT_MIN, ""}, CopiesCase{"TrailingWords", "3 copies", 3, ""},
        CopiesCase{"Hexadecimal", "0x10", 0, ""}, CopiesCase{"TrailingLetters", "12abc", 12, ""},
        CopiesCase{"OneAboveLargest", "2147483648", 0, outOfRange, "the copies argument 2147483648 is out of range"},
        CopiesCase{"OneBelowSmallest", "-2147483649", 0, outOfRange, "the copies argument -2147483649 is out of range"},
        CopiesCase{"TwentyDigits", "99999999999999999999", 0, outOfRange,
                   "the copies argument 99999999999999999999 is out of range"},
        CopiesCase{"MinusTwentyDigits", "-99999999999999999999", 0, outOfRange,
                   "the copies argument -99999999999999999999 is out of range"},
        CopiesCase{"Empty", "", 0, invalidArgument, "the copies argument is empty"},
        CopiesCase{"Blank", " ", 0, invalidArgument, "the copies argument   is not a number"},
        CopiesCase{"Letters", "abc", 0, invalidArgument, "the copies argument abc is not a number"},
        CopiesCase{"LoneMinus", "-", 0, invalidArgument, "the copies argument - is not a number"},
        CopiesCase{"LonePlus", "+", 0, invalidArgument, "the copies argument + is not a number"},
        CopiesCase{"TwoSigns", "+-1", 0, invalidArgument, "the copies argument +-1 is not a number"},
        CopiesCase{"LetterFirst", "x1", 0, invalidArgument, "the copies argument x1 is not a number"}),
    ZrkTest::RowName());

// Each missing source, alone: a null entry at each argument the record reads, or no PRINTER.
TEST(JobRecord, AMissingSourceFailsAsANullString) {
  // Indexed by argument position. Entry 0 would be the program name, which the loop skips, so it
  // stays empty.
  const char* const causes[] = {"",
                                "filter argument 1 (the job id) is missing",
                                "filter argument 2 (the user) is missing",
                                "filter argument 3 (the title) is missing",
                                "filter argument 4 (the copies) is missing",
                                "filter argument 5 (the options) is missing"};
  for (std::size_t missing = 1; missing <= 5; ++missing) {
    // Set anew in each round, so that the argument removed below is the one missing source.
    PrinterVariable printer("Office");
    std::vector<std::optional<std::string>> arguments{"zrk-filter", "42", "alice", "Report", "2", "media=A4"};
    arguments[missing].reset();
    ArgumentVector argv(arguments);
    const Failure failure = FailureOf(argv.get());
    EXPECT_EQ(failure.type, logicError) << "argument " << missing;
    EXPECT_EQ(failure.text, nullNotValid) << "argument " << missing;
    EXPECT_EQ(failure.cause, causes[missing]) << "argument " << missing;
  }
  // Now the arguments are complete and PRINTER is the missing source.
  PrinterVariable unset(nullptr);
  auto argv = FilterArguments("2");
  const Failure failure = FailureOf(argv.get());
  EXPECT_EQ(failure.type, logicError);
  EXPECT_EQ(failure.text, nullNotValid);
  EXPECT_EQ(failure.cause, "the PRINTER environment variable is not set");
}

// The texts are read before the copies are converted, so a missing text wins over bad copies.
TEST(JobRecord, AMissingTextIsReportedBeforeBadCopies) {
  // Alone, abc would give invalid_argument and 2147483648 out_of_range; getting logic_error for
  // both shows that the conversion had not been reached.
  for (const char* badCopies : {"abc", "2147483648"}) {
    {
      // The enclosing block ends this object, and so restores PRINTER, before the next one saves
      // and sets it.
      PrinterVariable unset(nullptr);
      auto argv = FilterArguments(badCopies);
      const Failure failure = FailureOf(argv.get());
      EXPECT_EQ(failure.type, logicError) << badCopies;
      EXPECT_EQ(failure.text, nullNotValid) << badCopies;
    }
    PrinterVariable printer("Office");
    // The missing options are argument 5, behind the copies at 4, so this fails if the arguments
    // are simply handled in their order.
    ArgumentVector argv({"zrk-filter", "42", "alice", "Report", badCopies, std::nullopt});
    const Failure failure = FailureOf(argv.get());
    EXPECT_EQ(failure.type, logicError) << badCopies;
    EXPECT_EQ(failure.text, nullNotValid) << badCopies;
  }
}

TEST(JobRecord, AcceptsEmptyTexts) {
  // An empty PRINTER counts as set, unlike an unset one, which makes the constructor throw. The
  // copies stay at 1 because an empty text there is refused.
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

}  // namespace
