#pragma once

#include <cups/http.h>
#include <cups/ipp.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The IPP requests the package's own programs make of the local scheduler. Run as root, as the
// package's scripts and an administrator run them, they see and may end every subscription;
// another user is shown what the scheduler's policy shows anyone.
namespace AgentUnix::SchedulerRequests {

// A request that failed: the scheduler gave no answer ("did not answer the request to list its
// subscriptions: Connection timed out") or refused it ("refused to cancel subscription 3: ...").
class RequestFailed : public std::runtime_error {
 public:
  RequestFailed(const std::string& what, bool answered) : std::runtime_error(what), answered_(answered) {}
  bool Answered() const noexcept { return answered_; }

 private:
  bool answered_;
};

struct Subscription {
  int id = 0;
  std::string owner;
  std::string recipient;            // empty for a subscription that starts no notifier
  std::vector<std::string> events;  // notify-events
  int leaseDuration = -1;           // seconds; 0 never expires; -1 when the scheduler did not say
};

// Every subscription of the scheduler, of every owner, printer and job. Throws RequestFailed.
std::vector<Subscription> AllSubscriptions(http_t* connection);

// Ends the subscription. Throws RequestFailed.
void CancelSubscription(http_t* connection, int id);

// A queue (a printer or a class) as the scheduler tells it.
struct Printer {
  std::string name;
  std::string deviceUri;  // empty for a class
  ipp_pstate_t state = IPP_PSTATE_IDLE;
  bool acceptingJobs = true;
  std::vector<std::string> stateReasons;  // "none" alone when it has none
  std::string stateMessage;
};

// Every queue of the scheduler. Throws RequestFailed.
std::vector<Printer> AllPrinters(http_t* connection);

// The job's state; nothing when the scheduler does not know the job (any more). Throws
// RequestFailed.
std::optional<ipp_jstate_t> JobState(http_t* connection, int jobId);

}  // namespace AgentUnix::SchedulerRequests
