#pragma once

#include <cups/http.h>

#include <stdexcept>
#include <string>
#include <vector>

// The IPP requests the package's own programs make of the local scheduler, as a user who may see
// and end every subscription (root, as the package's scripts run).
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

}  // namespace AgentUnix::SchedulerRequests
