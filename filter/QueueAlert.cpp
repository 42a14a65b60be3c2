#include "QueueAlert.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "Constants.h"
#include "Log.h"

namespace AgentUnix::QueueAlert {
namespace {

// PRINTER_STATE_REASONS holds the keywords separated by commas, or "none".
bool QueueHasAlert() {
  const char* reasons = std::getenv("PRINTER_STATE_REASONS");
  std::istringstream keywords(reasons != nullptr ? reasons : "");
  for (std::string keyword; std::getline(keywords, keyword, ',');) {
    if (keyword == Constants::serviceUnreachableReason) return true;
  }
  return false;
}

}  // namespace

void ServiceUnreachable() { Log::CupsStateReason('+', Constants::serviceUnreachableReason); }

void ServiceReached() {
  if (QueueHasAlert()) {
    Log::CupsStateReason('-', Constants::serviceUnreachableReason);
  }
}

}  // namespace AgentUnix::QueueAlert
