#include "filter/QueueAlert.h"

#include <sstream>

#include "common/Constants.h"
#include "common/Log.h"

namespace AgentUnix::QueueAlert {
namespace {

// PRINTER_STATE_REASONS holds the keywords separated by commas, or "none".
bool QueueHasAlert(const std::string& printerStateReasons) {
  std::istringstream keywords(printerStateReasons);
  for (std::string keyword; std::getline(keywords, keyword, ',');) {
    if (keyword == Constants::serviceUnreachableReason) return true;
  }
  return false;
}

// A filter's "STATE: +keyword" adds the keyword to its printer's printer-state-reasons until a
// "STATE: -keyword" takes it off again; CUPS logs neither above debug level.
void ChangeStateReason(char change) {
  Log::WriteLine(std::string("STATE: ") + change + Constants::serviceUnreachableReason + '\n');
}

}  // namespace

void ServiceUnreachable() { ChangeStateReason('+'); }

void ServiceReached(const std::string& printerStateReasons) {
  if (QueueHasAlert(printerStateReasons)) {
    ChangeStateReason('-');
  }
}

void ServiceReachedAgain() { ChangeStateReason('-'); }

}  // namespace AgentUnix::QueueAlert
