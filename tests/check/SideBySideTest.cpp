// Checks side by side in processes of their own: one that waits for ever is given up at the
// deadline while the others finish, what it found before stays, one that crashes or throws
// takes only itself down; and the records that carry it all survive any cut of the pipe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "check/SideBySide.h"
#include "check/TaskRecords.h"

namespace {

using namespace AgentUnix;
using Check::Status;
using End = SideBySide::Outcome::End;

void FindsOne(Check::Progress& progress) { progress.Found(Check::Ok("first", "fine")); }

// Never returns, so its finding reaches the outcome only if Found passes it on at once rather than
// when the check ends.
void WaitsForEver(Check::Progress& progress) {
  progress.Found(Check::Warning("early", "found before it hangs", "do x"));
  progress.Waiting("later", "a pipe that never speaks");
  // pause returns after a handled signal, hence the loop.
  for (;;) pause();
}

// Killed, as a check that crashes is: no sanitizer of the build can catch the signal.
void Crashes(Check::Progress& progress) {
  progress.Waiting("crash", "nothing");
  raise(SIGKILL);
}

// The text of the exception is expected back as the outcome's failure.
void Throws(Check::Progress&) { throw std::runtime_error("no memory"); }

// Covers what the other checks leave out: text with line breaks handed on whole, and a measured 0,
// which must arrive as a figure and not be taken for none.
void HandsOn(Check::Progress& progress) {
  progress.HandOn("/run/cups/cups.sock\n/run/cups/cups.sock\n0");
  progress.Measured("backups", 200000);
  progress.Measured("waiting_jobs", 0);
  progress.Found(Check::Ok("scheduler", "answers"));
}

// The outcomes stand in the order of the checks given, whichever ends first. The 800 ms must be
// enough for the four others to finish, and the test lasts at least that long because WaitsForEver
// uses it up.
TEST(SideBySide, GivesUpWhatRunsPastTheDeadlineAndKeepsEveryOthersLines) {
  const auto deadline = SideBySide::Clock::now() + std::chrono::milliseconds(800);
  const std::vector<SideBySide::Outcome> outcomes =
      SideBySide::Run({FindsOne, WaitsForEver, Crashes, Throws, HandsOn}, deadline);
  ASSERT_EQ(outcomes.size(), 5u);

  EXPECT_EQ(outcomes[0].end, End::Finished);
  ASSERT_EQ(outcomes[0].findings.size(), 1u);
  EXPECT_EQ(outcomes[0].findings[0].name, "first");

  EXPECT_EQ(outcomes[1].end, End::OutOfTime);
  ASSERT_EQ(outcomes[1].findings.size(), 1u);
  EXPECT_EQ(outcomes[1].findings[0].name, "early");
  EXPECT_EQ(outcomes[1].findings[0].status, Status::Warning);
  EXPECT_EQ(outcomes[1].findings[0].remedy, "do x");
  EXPECT_EQ(outcomes[1].waitingName, "later");
  EXPECT_EQ(outcomes[1].waitingFor, "a pipe that never speaks");

  EXPECT_EQ(outcomes[2].end, End::Failed);
  // Just the beginning is compared, since the signal's description differs between systems.
  EXPECT_THAT(outcomes[2].failure, ::testing::StartsWith("ended by signal 9 ("));
  EXPECT_EQ(outcomes[2].waitingName, "crash");

  EXPECT_EQ(outcomes[3].end, End::Failed);
  EXPECT_EQ(outcomes[3].failure, "no memory");

  EXPECT_EQ(outcomes[4].end, End::Finished);
  EXPECT_EQ(outcomes[4].handedOn, "/run/cups/cups.sock\n/run/cups/cups.sock\n0");
  EXPECT_EQ(outcomes[4].measured, (Figures::Measured{{"backups", 200000}, {"waiting_jobs", 0}}));
  EXPECT_GE(SideBySide::Clock::now(), deadline) << "the hung check was waited for until the deadline";
}

// The bound of 30 s lies far from both a quick end and the deadline of 60 s, so a slow machine
// does not fail the test.
TEST(SideBySide, EndsAsSoonAsEveryCheckIsDone) {
  const auto deadline = SideBySide::Clock::now() + std::chrono::seconds(60);
  const std::vector<SideBySide::Outcome> outcomes = SideBySide::Run({FindsOne, FindsOne}, deadline);
  EXPECT_EQ(outcomes[0].end, End::Finished);
  EXPECT_EQ(outcomes[1].end, End::Finished);
  EXPECT_LT(SideBySide::Clock::now(), deadline - std::chrono::seconds(30));
}

TEST(TaskRecords, AreTakenWholeHoweverThePipeCutsThem) {
  // The length is passed because a plain literal would end at the NUL: 4 + 1 + 3 bytes. With the
  // line break in the remedy, it shows that neither byte may be taken for the end of a field.
  const Check::Finding finding{"queue \"Q|2\"", Status::Critical, std::string("with\0nul", 8), "fix\nit"};
  const std::string bytes = TaskRecords::Encode(TaskRecords::Kind::Waiting, "queues\nthe answer") +
                            TaskRecords::Encode(TaskRecords::Kind::Found, TaskRecords::EncodeFinding(finding)) +
                            TaskRecords::Encode(TaskRecords::Kind::Finished, "");
  // Cuts at 0 and at the full length are included, where one of the two pieces is empty.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    std::string buffer = bytes.substr(0, cut);
    std::vector<TaskRecords::Record> records;
    while (auto record = TaskRecords::TakeNext(buffer)) records.push_back(*record);
    // TakeNext must have left an incomplete record in the buffer, or this rest would have nothing
    // to join.
    buffer += bytes.substr(cut);
    while (auto record = TaskRecords::TakeNext(buffer)) records.push_back(*record);
    // Stops the test here if a record is missing, before the lines below index into the list.
    ASSERT_EQ(records.size(), 3u) << "cut at " << cut;
    EXPECT_EQ(records[0].kind, TaskRecords::Kind::Waiting);
    EXPECT_EQ(records[0].bytes, "queues\nthe answer");
    const auto decoded = TaskRecords::DecodeFinding(records[1].bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, finding.name);
    EXPECT_EQ(decoded->status, finding.status);
    EXPECT_EQ(decoded->found, finding.found);
    EXPECT_EQ(decoded->remedy, finding.remedy);
    EXPECT_EQ(records[2].kind, TaskRecords::Kind::Finished);
    // No byte may be left over once the last record is taken.
    EXPECT_TRUE(buffer.empty());
  }
}

}  // namespace
