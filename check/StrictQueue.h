#pragma once

#include <cups/http.h>

#include <ctime>
#include <string>
#include <vector>

#include "scheduler-client/JobTimeLimit.h"
#include "scheduler-client/SchedulerAnswers.h"

#include "check/QueueLine.h"

// The parts of a strict queue's line (QueuesCheck.h): the job that waits for the print agent
// service and since when, with the jobs behind it; the jobs that stopped unprinted after waiting
// as long as the scheduler lets a job be processing, with the one command that restarts them; the
// jobs that will never print and stayed stopped, holding up the clients that forward to the queue,
// with the command that clears them; and the server's set-up where it defeats the queue: a
// MaxJobTime too short for a job to wait while the service decides, a cupsd.conf that the filter's
// user cannot read, a policy that lets a job's owner move it to a queue that may print it
// unaccounted.
namespace AgentUnix::StrictQueue {

// Why the user the scheduler runs filters as cannot read cupsd.conf, and the filters' group, which
// the remedy gives it to; empty when they can.
struct UnreadByFilters {
  std::string why;
  std::string group;
};

// What every strict queue's line needs of the server, read once for all of them.
struct Server {
  std::vector<SchedulerAnswers::Job> jobs;  // every job that has not ended
  std::string jobsUnlisted;                 // why the jobs could not be listed; empty when they were
  JobTimeLimit::Limit limit;
  UnreadByFilters unreadByFilters;
  std::string cupsdConf;        // its text, for the queues' policies
  std::string cupsdConfUnread;  // why it could not be read; empty when it was
};

Server Read(http_t* connection);

// What the parts told of the queue's jobs, for the check's figures (Figures.h).
struct Tally {
  bool jobsListed = true;
  long waiting = 0;  // jobs whose filter waits for the service
  long stopped = 0;  // jobs stopped unprinted after waiting
  long longestWaitSeconds = 0;
};

// The parts of the line of the queue, whose jobs are under the policy of that name (printer-op-policy);
// now is the time the waits are measured against.
Tally Tell(const Server& server, const std::string& queue, const std::string& policy, QueueLine::Line& line,
           std::time_t now);

}  // namespace AgentUnix::StrictQueue
