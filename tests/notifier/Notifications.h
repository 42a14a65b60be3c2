#pragma once

#include <cups/ipp.h>

#include <string>
#include <vector>

namespace ZrkTest {

// One event notification as the scheduler writes it to a notifier: IPP 2.0, an
// event-notification group with the subscription, the sequence number, the event name and
// the printer it concerns. Built and encoded with libcups itself.
struct Notification {
  // The values of "notify-subscribed-event"; none leaves the attribute out.
  std::vector<std::string> events{"printer-added"};
  ipp_tag_t eventTag = IPP_TAG_KEYWORD;
  int sequenceNumber = 1;

  // The message in the IPP encoding, as it travels on the notifier's standard input.
  std::string Bytes() const;
};

inline Notification Event(std::string name, int sequenceNumber = 1) {
  return Notification{{std::move(name)}, IPP_TAG_KEYWORD, sequenceNumber};
}

}  // namespace ZrkTest
