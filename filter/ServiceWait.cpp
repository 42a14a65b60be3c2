#include "filter/ServiceWait.h"

#include <time.h>

#include <algorithm>
#include <array>

#include "common/QueueAccounting.h"
#include "common/Signals.h"
#include "filter/FilterConstants.h"

namespace AgentUnix {
namespace {

using Clock = std::chrono::steady_clock;

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  std::array<char, 64> text{};
  return std::string(text.data(), std::strftime(text.data(), text.size(), Constants::waitsSinceFormat, &local));
}

}  // namespace

ServiceWait::ServiceWait(const JobInvocation& job, JobTimeLimit::Limit limit) : limit_(std::move(limit)) {
  if (limit_.seconds > 0) {
    stopAt_ = job.invokedAt + std::chrono::seconds(limit_.seconds) -
              std::chrono::seconds(QueueAccounting::StopMarginSeconds(limit_.seconds));
  }
}

ServiceWait ServiceWait::For(const JobInvocation& job) { return ServiceWait(job, JobTimeLimit::Read()); }

Clock::duration ServiceWait::Left() const {
  // Never negative; without a limit it is the largest duration, so Pause then sleeps its full
  // interval.
  return stopAt_ ? std::max(*stopAt_ - Clock::now(), Clock::duration::zero()) : Clock::duration::max();
}

bool ServiceWait::TimeIsUp() const { return stopAt_ && Left() < std::chrono::seconds(1); }

std::time_t ServiceWait::AttemptSeconds() const {
  if (!stopAt_) return 0;
  // 0 would mean no limit, so the result stops at 1: 12.7 s left gives 12, 0.4 s gives 1.
  return std::max<std::time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(Left()).count());
}

bool ServiceWait::Begin(std::string cause) {
  lastCause_ = std::move(cause);
  // Repeated failures refresh the cause but keep the stretch's start.
  if (stretchBegan_) return false;
  stretchBegan_ = Clock::now();
  since_ = LocalTimeStamp();
  return true;
}

std::optional<std::chrono::seconds> ServiceWait::End() {
  if (!stretchBegan_) return std::nullopt;
  const Clock::duration stretch = Clock::now() - *stretchBegan_;
  // Summed before rounding: two stretches of 1.6 s make Waited report 3, not 2.
  waitedBefore_ += stretch;
  stretchBegan_.reset();
  return std::chrono::duration_cast<std::chrono::seconds>(stretch);
}

std::chrono::seconds ServiceWait::Waited() const {
  const Clock::duration current = stretchBegan_ ? Clock::now() - *stretchBegan_ : Clock::duration::zero();
  return std::chrono::duration_cast<std::chrono::seconds>(waitedBefore_ + current);
}

void ServiceWait::Pause() const {
  const Clock::duration pause = std::min<Clock::duration>(std::chrono::seconds(Constants::strictRetrySeconds), Left());
  Signals::SleepFully(pause);
}

}  // namespace AgentUnix
