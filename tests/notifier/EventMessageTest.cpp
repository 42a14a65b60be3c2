// The event name of a message that libcups holds in memory: cases no encoded message can carry.
#include <gtest/gtest.h>

#include <memory>

#include "notifier/EventMessage.h"

namespace AgentUnix::Notifier {
namespace {

// A keyword attribute whose value was never set hands back no text; it names no event.
TEST(EventName, AKeywordWithoutTextNamesNoEvent) {
  const IppMessage message = NewMessage();
  ippAddString(message.get(), IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_KEYWORD, "notify-subscribed-event", nullptr, nullptr);
  ASSERT_NE(ippFindAttribute(message.get(), "notify-subscribed-event", IPP_TAG_KEYWORD), nullptr);

  EXPECT_EQ(EventName(message.get()), std::nullopt);
}

}  // namespace
}  // namespace AgentUnix::Notifier
