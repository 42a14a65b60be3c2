#pragma once

#include "Process.h"

namespace ZrkTest {

// zrk-cancel-notifier-subscriptions, the package removal's helper, as the removal runs it: by its
// name, no arguments, a PATH of the system's folders and the C locale. A test that has it ask a
// running private scheduler runs it through CupsScheduler::AsSchedulerUser.
ProcessSpec CancelSubscriptionsSpec();

}  // namespace ZrkTest
