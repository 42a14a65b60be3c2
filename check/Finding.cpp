#include "check/Finding.h"

namespace AgentUnix::Check {

const char* StatusWord(Status status) {
  switch (status) {
    case Status::Ok:
      return "OK";
    case Status::Warning:
      return "WARNING";
    case Status::Critical:
      return "CRITICAL";
    case Status::Unknown:
      // Unknown leaves the switch for the last return, which also serves a value outside the enum.
      break;
  }
  return "UNKNOWN";
}

}  // namespace AgentUnix::Check
