// A printer change the service was not told of, through the real zrk-notifier run as the scheduler
// runs it, its standard input kept open: the change is owed, and the next event of any kind tells
// the service once it is back, in one report however many changes it missed; a printer event's own
// report settles it. While the service stays away, the end of the input says what is still owed.
// Waiting out the pause without any event is in NotifierOwedChangeSlowTest.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AgentStandIn.h"
#include "Notifications.h"
#include "NotifierRun.h"
#include "ProductConstants.h"
#include "RowName.h"
#include "RunTrace.h"

namespace ZrkTest {
namespace {

using namespace std::chrono_literals;

const std::string refused = "refused the connection";

// The notifier's lines from the next event on, after the changes the service missed.
using Tail = void (*)(NotifierLog&);

struct OwedThenEvent : Row {
  std::vector<std::string> missed;  // printer events while nothing listens on the service's port
  bool serviceBack;                 // the service is up when the next event comes
  std::string next;                 // that event
  Tail tail;
  std::size_t reports;  // the change reports the service gets
};

void JobEventTellsIt(NotifierLog& log) {
  log.Received("job-completed").ToldAgain().OwedChangesReached().ReadingEnded();
}
void PrinterEventSettlesIt(NotifierLog& log) { log.Handled("printer-modified").OwedChangesReached().ReadingEnded(); }
void JobEventFindsItStillAway(NotifierLog& log) {
  log.Received("job-completed").ToldAgain().StillNotPassedOn(refused).ReadingEnded().EndsWithChangesOwed(refused);
}
void PrinterEventFindsItStillAway(NotifierLog& log) {
  log.Handled("printer-modified").NotPassedOn("printer-modified", refused).ReadingEnded().EndsWithChangesOwed(refused);
}

class OwedChangeTest : public testing::TestWithParam<OwedThenEvent> {};

// The next event comes once the notifier has given up every missed change and waits for input.
TEST_P(OwedChangeTest, IsToldOnceAtTheNextEvent) {
  const OwedThenEvent& row = GetParam();
  OwingNotifier owing(row.missed);
  ASSERT_TRUE(owing.gaveUp);

  std::unique_ptr<AgentStandIn> service;
  if (row.serviceBack) service = std::make_unique<AgentStandIn>();
  owing.notifier.Write(Event(row.next, owing.nextSequenceNumber).Bytes());
  if (row.reports > 0) {
    EXPECT_TRUE(service->WaitForRequests(cupsChangeApi, row.reports, 3s)) << "not told within a few seconds";
  }
  std::this_thread::sleep_for(300ms);  // time for a second report, if one were sent
  const ProcessResult result = owing.notifier.End();
  const RunTrace traced(result);

  EXPECT_EQ(result.exitStatus, 0);
  row.tail(owing.expected);
  EXPECT_EQ(result.errors, owing.expected.Text());
  if (service) {
    EXPECT_EQ(service->Requests().size(), row.reports);
  }
}

INSTANTIATE_TEST_SUITE_P(
    NextEvents, OwedChangeTest,
    testing::Values(
        OwedThenEvent{"JobEventTellsTheServiceBack", {"printer-added"}, true, "job-completed", JobEventTellsIt, 1},
        OwedThenEvent{
            "PrinterEventsOwnReportSettlesIt", {"printer-added"}, true, "printer-modified", PrinterEventSettlesIt, 1},
        OwedThenEvent{"ThreeMissedChangesGiveOneReport",
                      {"printer-added", "printer-modified", "printer-deleted"},
                      true,
                      "job-completed",
                      JobEventTellsIt,
                      1},
        OwedThenEvent{
            "JobEventFindsTheServiceStillAway", {"printer-added"}, false, "job-completed", JobEventFindsItStillAway, 0},
        OwedThenEvent{"PrinterEventFindsTheServiceStillAway",
                      {"printer-added"},
                      false,
                      "printer-modified",
                      PrinterEventFindsItStillAway,
                      0}),
    ZrkTest::RowName());

// Once the owed change has reached the service nothing is owed: later events that are no printer
// change send nothing, and the input ends without a word for the administrator.
TEST(OwedChangeSettled, LaterEventsSendNothingMore) {
  OwingNotifier owing({"printer-deleted"});
  ASSERT_TRUE(owing.gaveUp);
  AgentStandIn service;
  owing.notifier.Write(Event("job-created", 2).Bytes());
  ASSERT_TRUE(service.WaitForRequests(cupsChangeApi, 1, 3s));
  owing.notifier.Write(Event("job-completed", 3).Bytes() + Event("printer-state-changed", 4).Bytes());
  std::this_thread::sleep_for(300ms);
  const ProcessResult result = owing.notifier.End();
  const RunTrace traced(result);

  EXPECT_EQ(result.errors, owing.expected.Received("job-created")
                               .ToldAgain()
                               .OwedChangesReached()
                               .Received("job-completed")
                               .Received("printer-state-changed")
                               .ReadingEnded()
                               .Text());
  EXPECT_EQ(service.Requests().size(), 1u);
}

// The wait for input while a change is owed lies between two messages: a message that comes in
// pieces is read whole, and the event it names tells the service.
TEST(OwedChangeWait, AMessageInPiecesIsReadWhole) {
  OwingNotifier owing;
  ASSERT_TRUE(owing.gaveUp);
  AgentStandIn service;
  const std::string next = Event("job-completed", 2).Bytes();
  owing.notifier.Write(next.substr(0, next.size() / 2));
  std::this_thread::sleep_for(1s);
  owing.notifier.Write(next.substr(next.size() / 2));
  EXPECT_TRUE(service.WaitForRequests(cupsChangeApi, 1, 3s));
  const ProcessResult result = owing.notifier.End();
  const RunTrace traced(result);

  EXPECT_EQ(result.errors,
            owing.expected.Received("job-completed").ToldAgain().OwedChangesReached().ReadingEnded().Text());
}

}  // namespace
}  // namespace ZrkTest
