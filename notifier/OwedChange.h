#pragma once

#include <chrono>
#include <optional>
#include <string>

// What the notifier owes the print agent service: to be told once more that the CUPS configuration
// changed. It is a flag, not a count: the request names no printer and no change, so one that
// reaches the service tells it of every change it missed.
namespace AgentUnix::Notifier {

class OwedChange {
 public:
  using Clock = std::chrono::steady_clock;

  // A change report did not reach the service, for the cause: a change is owed, and the service
  // is asked again a pause (Constants::owedChangeRetrySeconds) from now.
  void NotTold(std::string cause);
  // A change report reached the service: true when that settled a change that was owed.
  bool Told();

  bool Owed() const { return dueAt_.has_value(); }
  // How long from now until the service is asked again; zero once that is due, or when nothing is owed.
  std::chrono::milliseconds UntilDue() const;
  // Why the service could not be told the last time.
  const std::string& LastCause() const { return lastCause_; }

 private:
  std::optional<Clock::time_point> dueAt_;
  std::string lastCause_;
};

}  // namespace AgentUnix::Notifier
