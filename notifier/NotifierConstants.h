#pragma once

#include <ctime>

// The notifier's own fixed times; common/Constants.h holds the service's.
namespace AgentUnix::Constants {

// A printer change the service was not told of is owed to it, and while no event comes the
// notifier asks the service again after this pause: a few connection attempts a minute at most,
// and nothing in between. The next event of any kind asks at once.
inline constexpr std::time_t owedChangeRetrySeconds = 15;

}  // namespace AgentUnix::Constants
