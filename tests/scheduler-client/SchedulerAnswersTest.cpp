// The scheduler's answers read by the tags of their values: an attribute of another type than its
// kind counts as missing, whatever the answer holds, and the objects are parted by groups.
#include <cups/ipp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scheduler-client/LibCups.h"
#include "scheduler-client/SchedulerAnswers.h"

namespace {

using namespace AgentUnix;

// An answer of the scheduler's version and status, its groups up to the test.
LibCups::Ipp Answer() {
  LibCups::Ipp answer(ippNew());
  ippSetVersion(answer.get(), 2, 0);
  ippSetStatusCode(answer.get(), IPP_STATUS_OK);
  return answer;
}

// The tag is a parameter, so the tests can store a string as a name, URI, text or any other string
// type. Mind the order: the name comes before the tag here, after it in ippAddString. Group and
// tag share one type, so the compiler does not notice when they are swapped.
void AddName(ipp_t* answer, ipp_tag_t group, const char* name, ipp_tag_t tag, const char* value) {
  ippAddString(answer, group, tag, name, nullptr, value);
}

TEST(SchedulerAnswers, TakeEveryValueOfItsKind) {
  const LibCups::Ipp answer = Answer();
  // Attributes added one after another with the same group tag form one object, up to the next
  // separator.
  ippAddInteger(answer.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-subscription-id", 3);
  AddName(answer.get(), IPP_TAG_SUBSCRIPTION, "notify-subscriber-user-name", IPP_TAG_NAME, "root");
  AddName(answer.get(), IPP_TAG_SUBSCRIPTION, "notify-recipient-uri", IPP_TAG_URI, "zrk-notifier://");
  const char* events[] = {"printer-added", "printer-deleted"};
  // The 2 is the number of values and has to match the array. Both are stored under one attribute,
  // and the reader must return both in order.
  ippAddStrings(answer.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", 2, nullptr, events);
  // Zero is a value the scheduler can send, so it must come back as 0 and not be mistaken for a
  // missing one, which reads as -1.
  ippAddInteger(answer.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", 0);
  // Without the separator, both ids would stand in one subscription group, and the test could not
  // expect two objects.
  ippAddSeparator(answer.get());
  ippAddInteger(answer.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-subscription-id", 4);

  const auto subscriptions = SchedulerAnswers::SubscriptionsIn(answer.get());
  // Asserted, not just expected, because the lines below index into the result.
  ASSERT_EQ(subscriptions.size(), 2u);
  EXPECT_EQ(subscriptions[0].id, 3);
  EXPECT_EQ(subscriptions[0].owner, "root");
  EXPECT_EQ(subscriptions[0].recipient, "zrk-notifier://");
  EXPECT_THAT(subscriptions[0].events, ::testing::ElementsAre("printer-added", "printer-deleted"));
  EXPECT_EQ(subscriptions[0].leaseDuration, 0);
  // The second subscription carries nothing but its id. Its lease of -1 also shows that the 0 of
  // the first is not carried over.
  EXPECT_EQ(subscriptions[1].id, 4);
  EXPECT_EQ(subscriptions[1].leaseDuration, -1) << "not told";
}

// Subscription, printer and jobs share one message, so each reader must also pick out the groups
// of its own kind. The attribute names are right throughout; the wrong types are what the readers
// must notice.
TEST(SchedulerAnswers, TakeNoValueOfAnotherType) {
  const LibCups::Ipp answer = Answer();
  ippAddInteger(answer.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-subscriber-user-name", 1);
  ippAddInteger(answer.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_ENUM, "notify-recipient-uri", 2);
  // The text looks like a number, yet it must not be converted: the id is expected to be 0, not 5.
  AddName(answer.get(), IPP_TAG_SUBSCRIPTION, "notify-subscription-id", IPP_TAG_NAME, "5");
  ippAddBoolean(answer.get(), IPP_TAG_SUBSCRIPTION, "notify-events", 1);
  AddName(answer.get(), IPP_TAG_SUBSCRIPTION, "notify-lease-duration", IPP_TAG_TEXT, "0");
  ippAddSeparator(answer.get());
  ippAddInteger(answer.get(), IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-name", 1);
  // Text and URI are both strings to libcups, so only a check of the exact tag tells them apart.
  AddName(answer.get(), IPP_TAG_PRINTER, "device-uri", IPP_TAG_TEXT, "zrk://office");
  // A valid state number, but stored as an integer instead of an enum. It has to differ from the
  // default, idle, or reading it by mistake would go unseen. The 0 for accepting jobs is chosen
  // likewise, against a default of true.
  ippAddInteger(answer.get(), IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-state", IPP_PSTATE_STOPPED);
  ippAddInteger(answer.get(), IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-is-accepting-jobs", 0);
  ippAddInteger(answer.get(), IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-state-message", 9);
  ippAddOctetString(answer.get(), IPP_TAG_PRINTER, "printer-state-reasons", "x", 1);
  ippAddSeparator(answer.get());
  // This job has a good id and a bad state, the one after the separator a bad id and a good state.
  // Either fault alone must drop the job.
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 12);
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-state", IPP_JSTATE_COMPLETED);
  ippAddSeparator(answer.get());
  AddName(answer.get(), IPP_TAG_JOB, "job-id", IPP_TAG_TEXT, "13");
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_COMPLETED);

  const auto subscriptions = SchedulerAnswers::SubscriptionsIn(answer.get());
  // A subscription whose attributes all have wrong types still counts as one object with default
  // values, unlike the jobs below, which are left out.
  ASSERT_EQ(subscriptions.size(), 1u);
  EXPECT_EQ(subscriptions[0].id, 0);
  EXPECT_EQ(subscriptions[0].owner, "");
  EXPECT_EQ(subscriptions[0].recipient, "");
  EXPECT_THAT(subscriptions[0].events, ::testing::IsEmpty());
  EXPECT_EQ(subscriptions[0].leaseDuration, -1);

  const auto printers = SchedulerAnswers::PrintersIn(answer.get());
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].name, "");
  EXPECT_EQ(printers[0].deviceUri, "");
  EXPECT_EQ(printers[0].state, IPP_PSTATE_IDLE);
  EXPECT_TRUE(printers[0].acceptingJobs);
  EXPECT_EQ(printers[0].stateMessage, "");
  EXPECT_THAT(printers[0].stateReasons, ::testing::IsEmpty());

  EXPECT_THAT(SchedulerAnswers::JobStatesIn(answer.get()), ::testing::IsEmpty())
      << "a job state that is no enum, and a job id that is no integer, are missing";
}

// The variants of name and text that carry a language count as the same kinds as the plain ones,
// so their strings must be read and not treated as missing.
TEST(SchedulerAnswers, TakeNamesAndTextsWithTheirLanguage) {
  const LibCups::Ipp answer = Answer();
  AddName(answer.get(), IPP_TAG_PRINTER, "printer-name", IPP_TAG_NAMELANG, "Office");
  AddName(answer.get(), IPP_TAG_PRINTER, "printer-state-message", IPP_TAG_TEXTLANG, "toner low");
  ippAddInteger(answer.get(), IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_STOPPED);
  // The same 0 as in the test before, now as a boolean, so it must be believed.
  ippAddBoolean(answer.get(), IPP_TAG_PRINTER, "printer-is-accepting-jobs", 0);
  const auto printers = SchedulerAnswers::PrintersIn(answer.get());
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].name, "Office");
  EXPECT_EQ(printers[0].stateMessage, "toner low");
  EXPECT_EQ(printers[0].state, IPP_PSTATE_STOPPED);
  EXPECT_FALSE(printers[0].acceptingJobs);
}

TEST(SchedulerAnswers, TakeEachJobWithItsIdAndState) {
  const LibCups::Ipp answer = Answer();
  // The second id is the largest a signed 32-bit integer holds, and must come through unchanged.
  for (const auto& [id, state] : {std::pair{7, IPP_JSTATE_HELD}, std::pair{2147483647, IPP_JSTATE_ABORTED}}) {
    ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
    ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", state);
    ippAddSeparator(answer.get());
  }
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 8);  // a state no job has
  // IPP job states run from 3, pending, to 9, completed, so 20 has the right type but lies out of
  // range, and job 8 must be left out.
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", 20);
  ippAddSeparator(answer.get());
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 9);  // a job without its state
  // Four jobs went in and two come out. ElementsAre checks the order and also that neither 8 nor 9
  // appears.
  EXPECT_THAT(SchedulerAnswers::JobStatesIn(answer.get()),
              ::testing::ElementsAre(std::pair{7, IPP_JSTATE_HELD}, std::pair{2147483647, IPP_JSTATE_ABORTED}));
}

TEST(SchedulerAnswers, TakeEachJobWithItsQueueAndStatus) {
  const LibCups::Ipp answer = Answer();
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_STOPPED);
  ippAddString(answer.get(), IPP_TAG_JOB, IPP_TAG_URI, "job-printer-uri", nullptr, "ipp://localhost/printers/Office");
  ippAddString(answer.get(), IPP_TAG_JOB, IPP_TAG_TEXT, "job-printer-state-message", nullptr, "stops unprinted");
  ippAddSeparator(answer.get());
  // Id and state are valid here, so the job itself must stay in the list; just its queue and
  // status come back empty.
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 8);  // a queue and status of other types
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PROCESSING);
  ippAddInteger(answer.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-printer-uri", 3);
  // A keyword is a string too, but not a text, so it must not be taken for the message.
  ippAddString(answer.get(), IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-printer-state-message", nullptr, "waits");

  const std::vector<SchedulerAnswers::Job> jobs = SchedulerAnswers::JobsIn(answer.get());

  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].printerUri, "ipp://localhost/printers/Office");
  EXPECT_EQ(jobs[0].stateMessage, "stops unprinted");
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_STOPPED);
  EXPECT_EQ(jobs[1].printerUri, "");
  EXPECT_EQ(jobs[1].stateMessage, "");
}

}  // namespace
