#include "notifier/OwedChange.h"

#include <algorithm>

#include "notifier/NotifierConstants.h"

namespace AgentUnix::Notifier {

void OwedChange::NotTold(std::string cause) {
  lastCause_ = std::move(cause);
  dueAt_ = Clock::now() + std::chrono::seconds(Constants::owedChangeRetrySeconds);
}

bool OwedChange::Told() {
  const bool settled = Owed();
  dueAt_.reset();
  lastCause_.clear();
  return settled;
}

std::chrono::milliseconds OwedChange::UntilDue() const {
  if (!dueAt_) return std::chrono::milliseconds::zero();
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(*dueAt_ - Clock::now()),
                  std::chrono::milliseconds::zero());
}

}  // namespace AgentUnix::Notifier
