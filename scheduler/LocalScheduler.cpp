#include "scheduler/LocalScheduler.h"

#include <cups/cups.h>

#include <string>
#include <utility>

#include "scheduler/SchedulerConstants.h"

namespace AgentUnix::LocalScheduler {

LibCups::Connection Connect(int connectMilliseconds, double answerSeconds) {
  for (const auto& [host, port] : {std::pair<std::string, int>{Constants::cupsDomainSocketPath, 0},
                                   std::pair<std::string, int>{"localhost", ippPort()}}) {
    LibCups::Connection connection(httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                                connectMilliseconds, nullptr));
    if (connection) {
      httpSetTimeout(connection.get(), answerSeconds, nullptr, nullptr);
      return connection;
    }
  }
  return nullptr;
}

}  // namespace AgentUnix::LocalScheduler
