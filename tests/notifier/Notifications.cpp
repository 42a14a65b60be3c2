/*
 * Builds an event notification as a libcups message and turns it into the bytes a notifier reads.
 * Bytes() fills the message attribute by attribute, with AddEventName putting in the values the
 * test chose, and Encode then lets ippWriteIO pass the encoded pieces to AppendTo, which gathers
 * them in one string.
 */
#include "Notifications.h"

#include <stdexcept>

#include "notifier/EventMessage.h"

namespace ZrkTest {
namespace {

// Takes the whole piece and returns its full size, so ippWriteIO sees no short write. The context
// must be the std::string that Encode passes.
ssize_t AppendTo(void* context, ipp_uchar_t* buffer, size_t bytes) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), bytes);
  return static_cast<ssize_t>(bytes);
}

void AddEventName(ipp_t* message, const Notification& notification) {
  if (notification.events.empty()) return;
  // The pointers borrow from notification.events, which stays unchanged until ippAddStrings
  // returns.
  std::vector<const char*> values;
  for (const auto& event : notification.events) values.push_back(event.c_str());
  ippAddStrings(message, IPP_TAG_EVENT_NOTIFICATION, notification.eventTag, "notify-subscribed-event",
                static_cast<int>(values.size()), nullptr, values.data());
}

std::string Encode(ipp_t* message) {
  std::string bytes;
  ipp_state_t state = IPP_STATE_IDLE;
  // IPP_STATE_DATA means that the header and the attributes are written; no document data follows
  // them.
  while ((state = ippWriteIO(&bytes, AppendTo, 1, nullptr, message)) != IPP_STATE_DATA) {
    if (state == IPP_STATE_ERROR) throw std::runtime_error("cannot encode the IPP message");
  }
  return bytes;
}

}  // namespace

std::string Notification::Bytes() const {
  // Owned as the notifier owns the messages it reads.
  const AgentUnix::Notifier::IppMessage message = AgentUnix::Notifier::NewMessage();
  ipp_t* m = message.get();
  ippSetVersion(m, 2, 0);
  // The sequence number doubles as the request ID.
  ippSetRequestId(m, sequenceNumber);
  const ipp_tag_t group = IPP_TAG_EVENT_NOTIFICATION;
  ippAddString(m, group, IPP_TAG_CHARSET, "notify-charset", nullptr, "utf-8");
  ippAddString(m, group, IPP_TAG_LANGUAGE, "notify-natural-language", nullptr, "en-us");
  ippAddInteger(m, group, IPP_TAG_INTEGER, "notify-subscription-id", 7);
  ippAddInteger(m, group, IPP_TAG_INTEGER, "notify-sequence-number", sequenceNumber);
  AddEventName(m, *this);
  ippAddString(m, group, IPP_TAG_TEXT, "notify-text", nullptr, "Printer \"Office\" changed.");
  ippAddString(m, group, IPP_TAG_URI, "notify-printer-uri", nullptr, "ipp://localhost/printers/Office");
  ippAddString(m, group, IPP_TAG_NAME, "printer-name", nullptr, "Office");
  ippAddInteger(m, group, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  ippAddString(m, group, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "none");
  ippAddBoolean(m, group, "printer-is-accepting-jobs", 1);
  return Encode(m);
}

}  // namespace ZrkTest
