#pragma once

#include <optional>
#include <string>

// How the job's queue accounts for its jobs: the administrator's choice, made with the model the
// queue was made from and kept in the queue's PPD, which only the administrator changes. Nothing of
// the job, its options above all, takes part in it.
//   - open (the shipped model and the raw-jobs model): a job that cannot be reported prints
//     unreported, and the already-processed tag is trusted;
//   - strict: nothing prints that the service has not decided or does not already know.
namespace AgentUnix {

struct QueuePolicy {
  bool strict = false;
  // Why the queue's PPD could not be read, in the administrator's words; empty when it was read,
  // or when the scheduler named none (a queue without a PPD is open). A queue whose PPD cannot be
  // read is taken as strict: an unknown choice must not let jobs print unaccounted.
  std::string whyPpdUnread;

  // From the PPD the scheduler named for the job, if any.
  static QueuePolicy FromPpd(const std::optional<std::string>& ppdPath);
};

}  // namespace AgentUnix
