/*
 * Builds the name straight from argv and PRINTER; a null id without a queue leaves just "Job ".
 */
#include "JobName.h"

#include <cstdlib>

namespace AgentUnix {

std::string JobName(char** argv) {
  std::string name = std::string("Job ") + (argv[1] != nullptr ? argv[1] : "");
  const char* queue = std::getenv("PRINTER");
  if (queue != nullptr && queue[0] != '\0') {
    name += std::string(" on ") + queue;
  }
  return name;
}

}  // namespace AgentUnix
