#pragma once

#include <cups/ipp.h>

#include <map>
#include <string>
#include <vector>

// The scheduler's answers read into plain objects. Every attribute is read by its value tag: one
// of another type than its kind (a subscription's user name sent as an integer, say) counts as
// missing, so no answer, however it was made, can make a reader take what is not there.
namespace AgentUnix::SchedulerAnswers {

struct Subscription {
  int id = 0;
  std::string owner;                // notify-subscriber-user-name: whom the request claimed to be
  std::string recipient;            // empty for a subscription that starts no notifier
  std::vector<std::string> events;  // notify-events
  int leaseDuration = -1;           // seconds; 0 never expires; -1 when the scheduler did not say
};

// A queue (a printer or a class) as the scheduler tells it.
struct Printer {
  std::string name;
  std::string deviceUri;  // empty for a class
  ipp_pstate_t state = IPP_PSTATE_IDLE;
  bool acceptingJobs = true;
  std::vector<std::string> stateReasons;  // "none" alone when it has none
  std::string stateMessage;
  std::string makeAndModel;  // printer-make-and-model: its PPD's NickName
  std::string opPolicy;      // printer-op-policy: the policy of cupsd.conf its jobs are under
};

// A job as the scheduler tells it.
struct Job {
  int id = 0;
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  std::string printerUri;    // job-printer-uri: ipp://HOST/printers/QUEUE
  std::string stateMessage;  // job-printer-state-message: what its filters last said of it
};

// The subscription groups of an answer to Get-Subscriptions, one object each.
std::vector<Subscription> SubscriptionsIn(ipp_t* answer);

// The printer groups of an answer to CUPS-Get-Printers.
std::vector<Printer> PrintersIn(ipp_t* answer);

// The job groups of an answer to Get-Jobs; a group without a job id or a state (one of the
// enumeration's, pending to completed) is left out.
std::vector<Job> JobsIn(ipp_t* answer);

// The state of each job of an answer to Get-Jobs, by job id.
std::map<int, ipp_jstate_t> JobStatesIn(ipp_t* answer);

// The subscriptions' ids as a line names them: "1, 2".
std::string IdsOf(const std::vector<Subscription>& subscriptions);

}  // namespace AgentUnix::SchedulerAnswers
