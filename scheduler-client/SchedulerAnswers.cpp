#include "scheduler-client/SchedulerAnswers.h"

#include <optional>

#include "posix/Join.h"

namespace AgentUnix::SchedulerAnswers {
namespace {

// The value tags each kind of attribute may carry.
bool IsName(ipp_tag_t tag) { return tag == IPP_TAG_NAME || tag == IPP_TAG_NAMELANG; }
bool IsText(ipp_tag_t tag) { return tag == IPP_TAG_TEXT || tag == IPP_TAG_TEXTLANG; }
bool IsUri(ipp_tag_t tag) { return tag == IPP_TAG_URI; }
bool IsKeyword(ipp_tag_t tag) { return tag == IPP_TAG_KEYWORD; }

ipp_tag_t TagOf(ipp_attribute_t* attribute) { return ippGetValueTag(attribute); }

// The first value when the attribute carries the kind; nothing otherwise.
std::optional<std::string> StringOf(ipp_attribute_t* attribute, bool (*kind)(ipp_tag_t)) {
  if (!kind(TagOf(attribute)) || ippGetCount(attribute) < 1) return std::nullopt;
  const char* value = ippGetString(attribute, 0, nullptr);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Every value, when the attribute carries the kind; none otherwise.
std::vector<std::string> StringsOf(ipp_attribute_t* attribute, bool (*kind)(ipp_tag_t)) {
  std::vector<std::string> values;
  if (!kind(TagOf(attribute))) return values;
  for (int at = 0; at < ippGetCount(attribute); ++at) {
    if (const char* value = ippGetString(attribute, at, nullptr)) values.emplace_back(value);
  }
  return values;
}

std::optional<int> NumberOf(ipp_attribute_t* attribute, ipp_tag_t tag) {
  if (TagOf(attribute) != tag || ippGetCount(attribute) < 1) return std::nullopt;
  return ippGetInteger(attribute, 0);
}

std::optional<bool> BooleanOf(ipp_attribute_t* attribute) {
  if (TagOf(attribute) != IPP_TAG_BOOLEAN || ippGetCount(attribute) < 1) return std::nullopt;
  return ippGetBoolean(attribute, 0) != 0;
}

template <typename Value>
void SetIfRead(const std::optional<Value>& value, Value& into) {
  if (value) into = *value;
}

void ReadAttribute(ipp_attribute_t* attribute, const std::string& name, Subscription& subscription) {
  if (name == "notify-subscription-id") SetIfRead(NumberOf(attribute, IPP_TAG_INTEGER), subscription.id);
  if (name == "notify-subscriber-user-name") SetIfRead(StringOf(attribute, IsName), subscription.owner);
  if (name == "notify-recipient-uri") SetIfRead(StringOf(attribute, IsUri), subscription.recipient);
  if (name == "notify-lease-duration") SetIfRead(NumberOf(attribute, IPP_TAG_INTEGER), subscription.leaseDuration);
  if (name == "notify-events") subscription.events = StringsOf(attribute, IsKeyword);
}

void ReadAttribute(ipp_attribute_t* attribute, const std::string& name, Printer& printer) {
  if (name == "printer-name") SetIfRead(StringOf(attribute, IsName), printer.name);
  if (name == "device-uri") SetIfRead(StringOf(attribute, IsUri), printer.deviceUri);
  if (name == "printer-state") {
    if (const std::optional<int> state = NumberOf(attribute, IPP_TAG_ENUM)) {
      printer.state = static_cast<ipp_pstate_t>(*state);
    }
  }
  if (name == "printer-is-accepting-jobs") SetIfRead(BooleanOf(attribute), printer.acceptingJobs);
  if (name == "printer-state-message") SetIfRead(StringOf(attribute, IsText), printer.stateMessage);
  if (name == "printer-state-reasons") printer.stateReasons = StringsOf(attribute, IsKeyword);
  if (name == "printer-make-and-model") SetIfRead(StringOf(attribute, IsText), printer.makeAndModel);
  if (name == "printer-op-policy") SetIfRead(StringOf(attribute, IsName), printer.opPolicy);
}

// A job group as it is read, before it is known to have what every job has.
struct JobGroup {
  std::optional<int> id;
  std::optional<int> state;
  std::string printerUri;
  std::string stateMessage;
};

void ReadAttribute(ipp_attribute_t* attribute, const std::string& name, JobGroup& job) {
  if (name == "job-id") job.id = NumberOf(attribute, IPP_TAG_INTEGER);
  if (name == "job-state") {
    // A value outside the enumeration is none of its states: missing, as a value of another type.
    const std::optional<int> state = NumberOf(attribute, IPP_TAG_ENUM);
    job.state = state && *state >= IPP_JSTATE_PENDING && *state <= IPP_JSTATE_COMPLETED ? state : std::nullopt;
  }
  if (name == "job-printer-uri") SetIfRead(StringOf(attribute, IsUri), job.printerUri);
  if (name == "job-printer-state-message") SetIfRead(StringOf(attribute, IsText), job.stateMessage);
}

// The answer's groups of the tag, one object each: the scheduler parts them by separators.
template <typename Object>
std::vector<Object> ObjectsOfGroups(ipp_t* answer, ipp_tag_t tag) {
  std::vector<Object> objects;
  bool groupEnded = true;
  for (ipp_attribute_t* attribute = ippFirstAttribute(answer); attribute != nullptr;
       attribute = ippNextAttribute(answer)) {
    const char* name = ippGetName(attribute);
    if (ippGetGroupTag(attribute) != tag || name == nullptr) {
      groupEnded = true;
      continue;
    }
    if (groupEnded) objects.emplace_back();
    groupEnded = false;
    ReadAttribute(attribute, name, objects.back());
  }
  return objects;
}

}  // namespace

std::vector<Subscription> SubscriptionsIn(ipp_t* answer) {
  return ObjectsOfGroups<Subscription>(answer, IPP_TAG_SUBSCRIPTION);
}

std::vector<Printer> PrintersIn(ipp_t* answer) { return ObjectsOfGroups<Printer>(answer, IPP_TAG_PRINTER); }

std::vector<Job> JobsIn(ipp_t* answer) {
  std::vector<Job> jobs;
  for (const JobGroup& group : ObjectsOfGroups<JobGroup>(answer, IPP_TAG_JOB)) {
    if (group.id && group.state) {
      jobs.push_back({*group.id, static_cast<ipp_jstate_t>(*group.state), group.printerUri, group.stateMessage});
    }
  }
  return jobs;
}

std::map<int, ipp_jstate_t> JobStatesIn(ipp_t* answer) {
  std::map<int, ipp_jstate_t> states;
  for (const Job& job : JobsIn(answer)) states[job.id] = job.state;
  return states;
}

std::string IdsOf(const std::vector<Subscription>& subscriptions) {
  std::vector<std::string> ids;
  for (const Subscription& subscription : subscriptions) ids.push_back(std::to_string(subscription.id));
  return Posix::Joined(ids, ", ");
}

}  // namespace AgentUnix::SchedulerAnswers
