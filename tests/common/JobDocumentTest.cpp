// The job document and the job end document, byte for byte.
#include <gmock/gmock.h>
#include <stdlib.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "JobRecords.h"
#include "RowName.h"
#include "SelectedLocale.h"

#include "common/Json.h"

namespace {

using AgentUnix::sCupsJob;
using AgentUnix::Json::Serialize;
using ZrkTest::SelectedLocale;

// Compares the text that Serialize returns, for a job record alone and for a record with an exit
// code, with text written out or assembled here. The table tests use PlainRecord and PlainMembers,
// which describe the same job as a record and as keys with value texts. A test changes one field
// of the record and the same key through With, then compares the whole document that DocumentText
// joins, so a change that disturbs a neighbouring member shows too. The two plain forms must
// therefore be edited together.
sCupsJob WorkedExample() { return ZrkTest::WorkedExampleRecord(); }

// Numbers stand in quotes like the texts, and a slash is written as \/. The raw literals keep
// these backslashes as they are, which is why the closing line feed needs an ordinary literal of
// its own.
const std::string workedDocument =
    R"({"JobId":"42","UserName":"alice","JobTitle":"Q3\/Q4 \"final\"","PrinterName":"Office","Copies":"2",)"
    R"("AdditionalOptions":"media=A4 sides=two-sided-long-edge","MonoPages":"0","ColorPages":"0","Quality":"0",)"
    R"("PageWidth":"0","PageHeight":"0","CupsPdfPath":"\/var\/spool\/cups\/tmp\/tmp-zrk-job-42"})"
    "\n";
// ExitCode stands beside PrintJob, not inside it, so the inner object closes before it.
const std::string workedEndDocument =
    R"({"PrintJob":{"JobId":"42","UserName":"alice","JobTitle":"Q3\/Q4 \"final\"","PrinterName":"Office",)"
    R"("Copies":"2","AdditionalOptions":"media=A4 sides=two-sided-long-edge"},"ExitCode":"0"})"
    "\n";

// The document expected for a record, given each member's value text as it must be written.
using Members = std::vector<std::pair<std::string, std::string>>;
// Joins the members in the order given and adds the closing brace and line feed. The values go in
// as they are, without escaping, so a caller passes text that is already escaped.
std::string DocumentText(const Members& members) {
  std::string text = "{";
  for (const auto& [key, value] : members) {
    // The text holds just the opening brace before the first member, so its size is 1 and no comma
    // is written; from the second member on it is longer.
    if (text.size() > 1) text += ',';
    text += '"' + key + "\":\"" + value + '"';
  }
  return text + "}\n";
}

// The order counts, because the documents are compared as whole strings. The values have to match
// what PlainRecord yields.
Members PlainMembers() {
  return {{"JobId", "42"},           {"UserName", "alice"}, {"JobTitle", "Report"},
          {"PrinterName", "Office"}, {"Copies", "2"},       {"AdditionalOptions", "media=A4"},
          {"MonoPages", "0"},        {"ColorPages", "0"},   {"Quality", "0"},
          {"PageWidth", "0"},        {"PageHeight", "0"},   {"CupsPdfPath", ""}};
}
// Sets just the copies; the other fields come from the defaults of JobTexts, which must agree with
// PlainMembers.
sCupsJob PlainRecord() {
  ZrkTest::JobTexts texts;
  texts.copies = "2";
  return ZrkTest::RecordOf(texts);
}

// Works on its own copy of the list, so the caller's stays as it was. A key that is not in the
// list changes nothing and raises no error.
Members With(Members members, const std::string& key, const std::string& value) {
  for (auto& member : members) {
    if (member.first == key) member.second = value;
  }
  return members;
}

TEST(JobDocument, WorkedExampleByteForByte) {
  const std::string document = Serialize(WorkedExample());
  // The length, final line feed included, is stated apart from the literal, so a change made to
  // both the serializer and the literal still fails here unless it keeps the size.
  EXPECT_EQ(document.size(), 293u);
  EXPECT_EQ(document, workedDocument);
}

TEST(JobEndDocument, WorkedExampleByteForByte) {
  const std::string document = Serialize(WorkedExample(), 0);
  EXPECT_EQ(document.size(), 185u);
  EXPECT_EQ(document, workedEndDocument);
}

TEST(JobEndDocument, CarriesOnlyTheFirstSixMembersAndTheExitCode) {
  sCupsJob job = WorkedExample();
  // The five members that the end document leaves out get values other than 0, so that one
  // slipping in would be easy to tell from a default. Copies becomes -7 to show that the sign is
  // kept.
  job.MonoPages = 3;
  job.ColorPages = 4;
  job.Quality = 5;
  job.PageWidth = 595.2756;
  job.PageHeight = 841.89;
  job.Copies = -7;
  const std::string expected =
      R"({"PrintJob":{"JobId":"42","UserName":"alice","JobTitle":"Q3\/Q4 \"final\"","PrinterName":"Office",)"
      R"("Copies":"-7","AdditionalOptions":"media=A4 sides=two-sided-long-edge"},"ExitCode":"-1"})"
      "\n";
  EXPECT_EQ(Serialize(job, -1), expected);
  // The two ends of the int range, where negating the value or using a short buffer would go
  // wrong.
  EXPECT_THAT(Serialize(job, INT_MIN), testing::EndsWith(R"(},"ExitCode":"-2147483648"})"
                                                         "\n"));
  EXPECT_THAT(Serialize(job, INT_MAX), testing::EndsWith(R"(},"ExitCode":"2147483647"})"
                                                         "\n"));
}

// One string member with awkward content, and the value text it must be written as.
struct TextCase : ZrkTest::Row {
  // Must be spelt exactly as one of the six names compared in the test below.
  std::string key;
  std::string value;
  // The text between the quotes of the document, with its escapes in place.
  std::string written;
};

class AwkwardText : public testing::TestWithParam<TextCase> {};

TEST_P(AwkwardText, IsEscapedAsTheServiceExpects) {
  const auto& row = GetParam();
  sCupsJob job = PlainRecord();
  // A key that matches none of these leaves the record plain, and With leaves an unknown key alone
  // too, so such a row would compare two plain documents and prove nothing.
  if (row.key == "JobId") job.JobId = row.value;
  if (row.key == "UserName") job.UserName = row.value;
  if (row.key == "JobTitle") job.JobTitle = row.value;
  if (row.key == "PrinterName") job.PrinterName = row.value;
  if (row.key == "AdditionalOptions") job.AdditionalOptions = row.value;
  if (row.key == "CupsPdfPath") job.CupsPdfPath = row.value;
  const std::string document = Serialize(job);
  EXPECT_EQ(document, DocumentText(With(PlainMembers(), row.key, row.written)));
  // find returns the first line feed, so one left raw inside a value would be found before the
  // last position.
  EXPECT_EQ(document.find('\n'), document.size() - 1) << "the final line feed is the only raw one";
}

// OtherControls passes its length of 6 because the text starts with a zero byte, at which a plain
// C string would end. The rows with bytes from 0x7F up expect them unchanged, even where they do
// not form valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, AwkwardText,
    testing::Values(TextCase{"Quote", "JobTitle", "say \"hi\"", R"(say \"hi\")"},
                    TextCase{"Backslash", "UserName", "DOMAIN\\alice", R"(DOMAIN\\alice)"},
                    TextCase{"Slashes", "AdditionalOptions", "a/b //c", R"(a\/b \/\/c)"},
                    TextCase{"Path", "CupsPdfPath", "/var/spool/cups/tmp/tmp-zrk-job-7",
                             R"(\/var\/spool\/cups\/tmp\/tmp-zrk-job-7)"},
                    TextCase{"NamedControls", "JobTitle", "a\bb\fc\nd\re\tf", R"(a\bb\fc\nd\re\tf)"},
                    TextCase{"TabLineFeedEscape", "JobTitle", "x\ty\nz\x1B", R"(x\ty\nz\u001B)"},
                    TextCase{"OtherControls", "PrinterName", std::string("\0\x01\x0B\x0E\x1A\x1F", 6),
                             R"(\u0000\u0001\u000B\u000E\u001A\u001F)"},
                    TextCase{"DeleteAndUtf8", "JobTitle", "\x7F R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC",
                             "\x7F R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC"},
                    TextCase{"HighBytesNotUtf8", "UserName", "\x80\xBF\xC0\xFE\xFF", "\x80\xBF\xC0\xFE\xFF"},
                    TextCase{"BracesAndBrackets", "AdditionalOptions", "{}[]:,'", "{}[]:,'"},
                    TextCase{"EmptyJobId", "JobId", "", ""}, TextCase{"EmptyUser", "UserName", "", ""},
                    TextCase{"EmptyPath", "CupsPdfPath", "", ""}),
    ZrkTest::RowName());

// What the escaping table says a single byte is written as.
std::string WrittenByte(unsigned char byte) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '/':
      return "\\/";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  if (byte < 0x20) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04X", byte);
    return escape;
  }
  return std::string(1, static_cast<char>(byte));
}

TEST(JobDocument, EveryByteIsWrittenAsTheEscapingTableSays) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    sCupsJob job = PlainRecord();
    // The count constructor keeps a zero byte as a character, and the x after it shows that the
    // text goes on behind the byte under test.
    job.JobTitle = std::string(1, static_cast<char>(byte)) + "x";
    EXPECT_EQ(Serialize(job), DocumentText(With(PlainMembers(), "JobTitle", WrittenByte(byte) + "x")))
        << "byte " << value;
  }
}

// One numeric member and the text it must carry.
struct NumberCase {
  std::string key;
  // Read for Copies, MonoPages, ColorPages and Quality; PageWidth and PageHeight take real
  // instead. The field a row does not use is 0.
  int integer;
  double real;
  std::string written;
};

sCupsJob WithNumber(const NumberCase& row) {
  sCupsJob job = PlainRecord();
  if (row.key == "Copies") job.Copies = row.integer;
  if (row.key == "MonoPages") job.MonoPages = row.integer;
  if (row.key == "ColorPages") job.ColorPages = row.integer;
  if (row.key == "Quality") job.Quality = row.integer;
  if (row.key == "PageWidth") job.PageWidth = row.real;
  if (row.key == "PageHeight") job.PageHeight = row.real;
  return job;
}

// Reals carry up to 17 significant digits, so 595.2756 shows the double nearest to it,
// 595.27560000000005. Trailing zeros are dropped, as in 595. The exponent form starts at 1e17 and,
// for small values, below 0.0001, so 1e16 and 0.0001 are the last plain ones on either side.
// Negative zero keeps its sign.
const std::vector<NumberCase> numberCases{
    {"Copies", -1, 0, "-1"},
    {"Copies", 0, 0, "0"},
    {"Copies", INT_MAX, 0, "2147483647"},
    {"Copies", INT_MIN, 0, "-2147483648"},
    {"Copies", 1234567, 0, "1234567"},
    {"MonoPages", 12, 0, "12"},
    {"ColorPages", -3, 0, "-3"},
    {"Quality", INT_MAX, 0, "2147483647"},
    {"PageWidth", 0, 595.2756, "595.27560000000005"},
    {"PageHeight", 0, 841.89, "841.88999999999999"},
    {"PageWidth", 0, 0.1, "0.10000000000000001"},
    {"PageWidth", 0, 1e21, "1e+21"},
    {"PageWidth", 0, 0.0, "0"},
    {"PageHeight", 0, -0.0, "-0"},
    {"PageWidth", 0, 595.0, "595"},
    {"PageHeight", 0, 8.5, "8.5"},
    {"PageWidth", 0, 1234567.25, "1234567.25"},
    {"PageWidth", 0, 1e16, "10000000000000000"},
    {"PageWidth", 0, 1e17, "1e+17"},
    {"PageHeight", 0, 0.0001, "0.0001"},
    {"PageHeight", 0, 0.00001, "1.0000000000000001e-05"},
    {"PageWidth", 0, -2.5e-7, "-2.4999999999999999e-07"},
    {"PageWidth", 0, DBL_MAX, "1.7976931348623157e+308"},
    {"PageHeight", 0, std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
};

TEST(JobDocument, NumbersAreDecimalStrings) {
  for (const auto& row : numberCases) {
    EXPECT_EQ(Serialize(WithNumber(row)), DocumentText(With(PlainMembers(), row.key, row.written)))
        << row.key << " " << row.written;
  }
}

// The doubles carry what printf's %.17g gives in the classic locale, for values across the range.
TEST(JobDocument, DoublesMatchSeventeenSignificantDigits) {
  for (const double value : {3.141592653589793, 2.0 / 3.0, 1e-300, 123456789012345678.0, 9.999999999999999e22, -1.5,
                             1e15 + 0.3, 5e-5, 1.0 / 1024}) {
    // The longest result has a sign, 17 digits, a point and an exponent such as e-308, 24
    // characters in all.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.17g", value);
    sCupsJob job = PlainRecord();
    job.PageHeight = value;
    EXPECT_EQ(Serialize(job), DocumentText(With(PlainMembers(), "PageHeight", expected))) << expected;
  }
}

// The numbers stay in the classic form whatever the process locale says.
TEST(JobDocument, NumbersIgnoreALocaleWithADecimalComma) {
  // A decimal comma and digit grouping, for the C library and for streams.
  const SelectedLocale locale("de_DE.UTF-8", SelectedLocale::For::CLibraryAndStreams);
  // An assertion that ends the test, because without the locale the comparisons below would pass
  // without testing anything.
  ASSERT_TRUE(locale.Selected()) << "no de_DE.UTF-8 locale: " << locale.WhyNot();
  char probe[32];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_STREQ(probe, "0,5") << "the locale is in force for the C library";
  // A stream takes the global locale when it is constructed, so this one has to be created after
  // the locale is selected.
  std::ostringstream grouped;
  grouped << 1234567;
  ASSERT_EQ(grouped.str(), "1.234.567") << "the locale is in force for streams";

  // These expected texts are literals, so the selected locale cannot alter them as it would alter
  // text from snprintf.
  EXPECT_EQ(Serialize(WorkedExample()), workedDocument);
  EXPECT_EQ(Serialize(WorkedExample(), 0), workedEndDocument);
  for (const auto& row : numberCases) {
    EXPECT_EQ(Serialize(WithNumber(row)), DocumentText(With(PlainMembers(), row.key, row.written)))
        << row.key << " " << row.written;
  }
  // 1234567 is long enough to be grouped, so a locale that leaked in would give 1.234.567 in the
  // copies or in the exit code.
  sCupsJob job = WorkedExample();
  job.Copies = 1234567;
  EXPECT_THAT(Serialize(job, 1234567), testing::HasSubstr(R"("Copies":"1234567",)"));
  EXPECT_THAT(Serialize(job, 1234567), testing::EndsWith(R"(},"ExitCode":"1234567"})"
                                                         "\n"));
}

}  // namespace
