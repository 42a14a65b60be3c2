// Arbitrary bytes read as one of the scheduler's IPP answers, then read into subscriptions,
// queues and job states as the check and the removal's helper read them
// (scheduler-client/SchedulerAnswers). Nothing may crash, leak or read out of bounds whatever types the
// attributes carry; there is one object for each group of named attributes of its kind, and every
// value taken is the value of an attribute of that name whose type is the attribute's kind.
// The seeds are answers encoded with libcups as tests/scheduler-client/SchedulerAnswersTest.cpp builds them:
// subscriptions, queues and jobs of the right types, of wrong types, and a message cut short.
#include <cups/ipp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "scheduler-client/LibCups.h"
#include "scheduler-client/SchedulerAnswers.h"

namespace {

using AgentUnix::LibCups::Ipp;
using ZrkFuzz::Check;

// The groups of named attributes of the tag, counted as the scheduler parts them.
std::size_t GroupsOf(ipp_t* answer, ipp_tag_t tag) {
  std::size_t groups = 0;
  bool ended = true;
  for (ipp_attribute_t* attribute = ippFirstAttribute(answer); attribute != nullptr;
       attribute = ippNextAttribute(answer)) {
    const bool named = ippGetGroupTag(attribute) == tag && ippGetName(attribute) != nullptr;
    if (named && ended) ++groups;
    ended = !named;
  }
  return groups;
}

// The values of the attributes of the name that carry one of the tags.
std::set<std::string> ValuesOf(ipp_t* answer, const char* name, std::vector<ipp_tag_t> tags) {
  std::set<std::string> values;
  for (ipp_attribute_t* attribute = ippFirstAttribute(answer); attribute != nullptr;
       attribute = ippNextAttribute(answer)) {
    const char* attributeName = ippGetName(attribute);
    if (attributeName == nullptr || std::string(attributeName) != name) continue;
    if (std::find(tags.begin(), tags.end(), ippGetValueTag(attribute)) == tags.end()) continue;
    for (int at = 0; at < ippGetCount(attribute); ++at) {
      if (const char* value = ippGetString(attribute, at, nullptr)) values.insert(value);
    }
  }
  return values;
}

void CheckTaken(const std::string& value, const std::set<std::string>& values, const char* what) {
  Check(value.empty() || values.count(value) > 0, what, [&] { return "taken: " + value; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZrkFuzz::BytesReader reader(data, size);
  const Ipp answer(ippNew());
  ipp_state_t state = IPP_STATE_IDLE;
  do {
    state = ippReadIO(&reader, ZrkFuzz::BytesReader::Read, 1, nullptr, answer.get());
  } while (state == IPP_STATE_HEADER || state == IPP_STATE_ATTRIBUTE);

  const auto subscriptions = AgentUnix::SchedulerAnswers::SubscriptionsIn(answer.get());
  Check(subscriptions.size() == GroupsOf(answer.get(), IPP_TAG_SUBSCRIPTION), "one subscription a group");
  const auto owners = ValuesOf(answer.get(), "notify-subscriber-user-name", {IPP_TAG_NAME, IPP_TAG_NAMELANG});
  const auto recipients = ValuesOf(answer.get(), "notify-recipient-uri", {IPP_TAG_URI});
  const auto events = ValuesOf(answer.get(), "notify-events", {IPP_TAG_KEYWORD});
  for (const auto& subscription : subscriptions) {
    CheckTaken(subscription.owner, owners, "an owner of a name's type");
    CheckTaken(subscription.recipient, recipients, "a recipient of a URI's type");
    for (const std::string& event : subscription.events) CheckTaken(event, events, "an event of a keyword's type");
  }

  const auto printers = AgentUnix::SchedulerAnswers::PrintersIn(answer.get());
  Check(printers.size() == GroupsOf(answer.get(), IPP_TAG_PRINTER), "one queue a group");
  const auto names = ValuesOf(answer.get(), "printer-name", {IPP_TAG_NAME, IPP_TAG_NAMELANG});
  const auto uris = ValuesOf(answer.get(), "device-uri", {IPP_TAG_URI});
  const auto messages = ValuesOf(answer.get(), "printer-state-message", {IPP_TAG_TEXT, IPP_TAG_TEXTLANG});
  const auto reasons = ValuesOf(answer.get(), "printer-state-reasons", {IPP_TAG_KEYWORD});
  for (const auto& printer : printers) {
    CheckTaken(printer.name, names, "a queue's name of a name's type");
    CheckTaken(printer.deviceUri, uris, "a device URI of a URI's type");
    CheckTaken(printer.stateMessage, messages, "a message of a text's type");
    for (const std::string& reason : printer.stateReasons) CheckTaken(reason, reasons, "a reason of a keyword's type");
  }

  const auto jobs = AgentUnix::SchedulerAnswers::JobStatesIn(answer.get());
  Check(jobs.size() <= GroupsOf(answer.get(), IPP_TAG_JOB), "at most one job a group");
  return 0;
}
