// What users ask for and what CUPS's converters make of their documents, under a real scheduler
// with cups-filters: each job reaches zrk-filter as the PDF that will print, and what reaches the
// printer is byte for byte the backup the service was given.
#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

#include "Files.h"
#include "JobDocumentMember.h"
#include "PdfContent.h"
#include "PrintServer.h"
#include "PrintServerTest.h"
#include "RowName.h"
#include "SamplePdf.h"

using namespace ZrkTest;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string TwoPagePostScript() {
  return "%!PS-Adobe-3.0\n"
         "/Helvetica findfont 24 scalefont setfont\n"
         "72 720 moveto (PostScript page one) show showpage\n"
         "72 720 moveto (PostScript page two) show showpage\n";
}

// A small red picture, as a portable pixmap: header, then three bytes per pixel.
std::string SmallImage() {
  const int width = 30;
  const int height = 40;
  std::string image = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int pixel = 0; pixel < width * height; ++pixel) image += std::string("\xff\x20\x20", 3);
  return image;
}

// Lines "line 1" to "line N" of plain text: more than a page from 70 lines on.
std::string NumberedLines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\n";
  return text;
}

struct Conversion : Row {
  std::string fileName;
  std::string content;
  std::vector<std::string> lpOptions;
  int fewestPages;
  int mostPages;
  std::vector<std::string> textPrinted;
  std::vector<std::string> textLeftOut;
  bool landscape = false;
};

std::vector<Conversion> Conversions() {
  return {
      // Whether the range counts the document's pages (1 and 2 on one sheet) or the sheets
      // (pages 1 to 4 on two) is the converter's choice; page 5 and later are left out either way.
      {"PdfWithPageRangesTwoUp",
       "report.pdf",
       SamplePdf("report", 17),
       {"-o", "page-ranges=1-2", "-o", "number-up=2"},
       1,
       2,
       {"report - page 1", "report - page 2"},
       {"report - page 5", "report - page 17"},
       true},
      {"PdfWithPageRanges",
       "report.pdf",
       SamplePdf("report", 17),
       {"-o", "page-ranges=3-5"},
       3,
       3,
       {"report - page 3", "report - page 5"},
       {"report - page 2", "report - page 6"}},
      // texttopdf's font carries no text mapping that pdftotext could read: the pages tell.
      {"Text", "notes.txt", NumberedLines(100), {}, 2, 2, {}, {}},
      {"PostScript", "drawing.ps", TwoPagePostScript(), {}, 2, 2, {"PostScript page one", "PostScript page two"}, {}},
      {"Image", "picture.ppm", SmallImage(), {}, 1, 1, {}, {}},
  };
}

class ConversionTest : public PrintServerTest, public ::testing::WithParamInterface<Conversion> {};

TEST_P(ConversionTest, ReachesThePrinterAsThePdfTheServiceWasGiven) {
  const Conversion& conversion = GetParam();
  const int job = server.Print("Office", Document(conversion.fileName, conversion.content), conversion.lpOptions);

  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  const std::string printed = server.Printed(job).value_or("");
  EXPECT_EQ(printed.rfind("%PDF-", 0), 0u) << "the printer gets a PDF";
  const int pages = PdfPageCount(printed);
  EXPECT_GE(pages, conversion.fewestPages);
  EXPECT_LE(pages, conversion.mostPages);
  const std::string text = PdfText(printed);
  for (const auto& expected : conversion.textPrinted) EXPECT_THAT(text, HasSubstr(expected));
  for (const auto& leftOut : conversion.textLeftOut) EXPECT_THAT(text, Not(HasSubstr(leftOut)));
  EXPECT_EQ(PdfFirstPageIsLandscape(printed), conversion.landscape);

  ASSERT_EQ(ReportsOf(job).size(), 1u) << "the job is reported once";
  const auto backup = server.BackupDuringReport(job);
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(backup->content, printed) << "the service was given what prints";
  EXPECT_FALSE(Exists(backup->path));
}

INSTANTIATE_TEST_SUITE_P(Documents, ConversionTest, ::testing::ValuesIn(Conversions()), ZrkTest::RowName());

using QueueTest = PrintServerTest;

// The printer makes the copies: the service is given one copy and told how many will print,
// collated or not, so no page is counted twice.
TEST_F(QueueTest, CopiesStayWithThePrinter) {
  const std::string file = Document("three.pdf", SamplePdf("copied", 3));
  for (const std::string collation :
       {"collate=true", "collate=false", "multiple-document-handling=separate-documents-collated-copies"}) {
    const int job = server.Print("Office", file, {"-n", "2", "-o", collation});

    ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed") << collation;
    EXPECT_EQ(PdfPageCount(server.Printed(job).value_or("")), 3) << collation;
    const auto reports = ReportsOf(job);
    ASSERT_EQ(reports.size(), 1u) << collation;
    EXPECT_EQ(DocumentMember(reports[0], "Copies"), "2") << collation;
    EXPECT_EQ(server.BackupDuringReport(job)->content, server.Printed(job)) << collation;
  }
}

// The choices a user sees for the queue, as CUPS reads them from the shipped PPD.
TEST_F(QueueTest, OffersPageSizesDuplexAndColourChoices) {
  const ProcessResult options = CupsScheduler::Client({"lpoptions", "-p", "Office", "-l"});

  ASSERT_EQ(options.exitStatus, 0) << options.errors;
  EXPECT_THAT(options.output, HasSubstr("PageSize/Media Size: *A4 A3 A5 Letter Legal Executive Tabloid\n"));
  EXPECT_THAT(options.output, HasSubstr("Duplex/2-Sided Printing: *None DuplexNoTumble DuplexTumble\n"));
  EXPECT_THAT(options.output, HasSubstr("ColorModel/Color Mode: *RGB Gray\n"));
}

// Duplex and colour reach the filter as the IPP options CUPS maps them to.
TEST_F(QueueTest, DuplexAndMonochromeReachTheReport) {
  const int job = server.Print("Office", Document("report.pdf", SamplePdf("two-sided")),
                               {"-o", "sides=two-sided-long-edge", "-o", "print-color-mode=monochrome"});

  ASSERT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  const auto reports = ReportsOf(job);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_THAT(DocumentMember(reports[0], "AdditionalOptions"),
              AllOf(HasSubstr("sides=two-sided-long-edge"), HasSubstr("print-color-mode=monochrome")));
}

TEST(ShippedPpd, PassesCupsTestppd) {
  // The PPD's filter must be where CUPS looks for filters: a root of its own holds it.
  const std::string root = ScratchFolder() + "/root";
  ASSERT_EQ(system(("mkdir -p '" + root + "/usr/lib/cups/filter' && cp '" ZRK_FILTER_PATH "' '" + root +
                    "/usr/lib/cups/filter/zrk-filter'")
                       .c_str()),
            0);
  ProcessSpec spec;
  spec.program = "/usr/bin/cupstestppd";
  spec.arguments = {"cupstestppd", "-W", "all", "-R", root, PrintServer::ShippedPpd()};
  spec.environment = {"PATH=/usr/bin:/bin", "LANG=C"};
  const ProcessResult result = ZrkTest::Run(spec);

  EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
  EXPECT_THAT(result.output, HasSubstr(": PASS"));
}

}  // namespace
