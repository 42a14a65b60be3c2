/*
 * Fills a ProcessSpec for the helper; the caller decides how and when to run it.
 */
#include "CancelSubscriptions.h"

namespace ZrkTest {

ProcessSpec CancelSubscriptionsSpec() {
  ProcessSpec spec;
  spec.program = ZRK_CANCEL_SUBSCRIPTIONS_PATH;
  spec.arguments = {"zrk-cancel-notifier-subscriptions"};
  spec.environment = {"PATH=/usr/bin:/bin", "LANG=C"};
  return spec;
}

}  // namespace ZrkTest
