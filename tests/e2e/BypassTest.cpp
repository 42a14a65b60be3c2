// The two ways any local user can print on a zrk queue without the job being reported, as the
// README tells administrators, and the driver's second model that closes the first.
#include <gmock/gmock.h>

#include <string>

#include "Files.h"
#include "PdfContent.h"
#include "PrintServer.h"
#include "PrintServerTest.h"
#include "SamplePdf.h"

using namespace ZrkTest;
using ::testing::HasSubstr;

namespace {

class BypassTest : public PrintServerTest {
 protected:
  BypassTest() : pdf(SamplePdf("not reported")), pdfFile(Document("report.pdf", pdf)) {}

  const std::string pdf;
  const std::string pdfFile;
};

// A raw job passes no filter at all: it reaches the printer as it was sent.
TEST_F(BypassTest, RawJobReachesThePrinterUnreported) {
  const int job = server.Print("Office", pdfFile, {"-o", "raw"});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  EXPECT_EQ(server.Printed(job), pdf);
  EXPECT_TRUE(server.agent.Requests().empty());
}

// The option tag the agent puts on jobs it has already handled: the filter lets them pass.
TEST_F(BypassTest, TaggedJobReachesThePrinterUnreported) {
  const int job = server.Print("Office", pdfFile, {"-o", "zrk-already-processed=true"});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(job), "completed");
  EXPECT_THAT(PdfText(server.Printed(job).value_or("")), HasSubstr("not reported"));
  EXPECT_TRUE(server.agent.Requests().empty());
}

// On a queue of the model "raw jobs reported too", a raw PDF job is reported like any other, and
// every other job still takes its usual road: the scheduler takes the cheapest chain, and its own
// pass-through for raw jobs costs 0, the model's -1.
TEST_F(BypassTest, RawJobIsReportedOnAQueueOfTheRawJobsModel) {
  const ProcessResult made =
      CupsScheduler::Client({"lpadmin", "-p", "Closed", "-E", "-v", "zrk://closed", "-P", PrintServer::RawJobsPpd()});
  ASSERT_EQ(made.exitStatus, 0) << made.errors;

  const int raw = server.Print("Closed", pdfFile, {"-o", "raw"});
  const int ranged = server.Print("Closed", Document("long.pdf", SamplePdf("long", 5)), {"-o", "page-ranges=2"});

  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(raw), "completed");
  EXPECT_EQ(CupsScheduler::WaitForJobToSettle(ranged), "completed");
  EXPECT_EQ(server.Printed(raw), pdf) << "a raw job is still not converted";
  EXPECT_EQ(ReportsOf(raw).size(), 1u);
  EXPECT_EQ(server.BackupDuringReport(raw)->content, pdf);
  EXPECT_EQ(PdfPageCount(server.Printed(ranged).value_or("")), 1);
  EXPECT_EQ(ReportsOf(ranged).size(), 1u);
}

}  // namespace
