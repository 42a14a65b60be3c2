#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include "scheduler-client/JobTimeLimit.h"

#include "filter/JobInvocation.h"

namespace AgentUnix {

// A strict queue's job while the print agent service cannot be asked: it waits, asking again after
// a pause, for as long as the scheduler lets a job be processing (MaxJobTime) less a margin, and
// then stops, since a job that stopped is never cancelled for its time and can be restarted. A
// stretch of waiting begins when the service cannot be asked and ends when it answers again.
class ServiceWait {
 public:
  // No limit: the job may wait for as long as it takes.
  ServiceWait() = default;
  // Until shortly before the scheduler would cancel the job, counted from the filter's start, which
  // is when the scheduler started the job's processing.
  ServiceWait(const JobInvocation& job, JobTimeLimit::Limit limit);
  // With the local scheduler's limit.
  static ServiceWait For(const JobInvocation& job);

  // True once the job may not wait any longer.
  bool TimeIsUp() const;
  // The longest the next exchange with the service may take, in whole seconds, 1 at least; 0 when
  // the job has no limit.
  std::time_t AttemptSeconds() const;
  // The service could not be asked: true when a stretch of waiting begins with this.
  bool Begin(std::string cause);
  // The service answered: how long the stretch of waiting lasted, if one ends with this.
  std::optional<std::chrono::seconds> End();
  // Sleeps until the next attempt: the pause between two, or what is left of the job's time.
  void Pause() const;

  // Why the service could not be asked the last time.
  const std::string& LastCause() const { return lastCause_; }
  // How long the job has waited in all, over every stretch.
  std::chrono::seconds Waited() const;
  const JobTimeLimit::Limit& Limit() const { return limit_; }
  // When the current stretch began, as a local time stamp ("2026-12-21 15:02:11 +0000").
  const std::string& Since() const { return since_; }

 private:
  std::chrono::steady_clock::duration Left() const;

  JobTimeLimit::Limit limit_;
  std::optional<std::chrono::steady_clock::time_point> stopAt_;
  std::optional<std::chrono::steady_clock::time_point> stretchBegan_;
  std::chrono::steady_clock::duration waitedBefore_{};
  std::string lastCause_;
  std::string since_;
};

}  // namespace AgentUnix
