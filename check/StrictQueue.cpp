/*
 * Finds what keeps the jobs of a strict queue from printing, or lets them leave it. Read gathers
 * what does not depend on a queue: the jobs not ended, the job time limit and the text of
 * cupsd.conf. It keeps failures as text in the Server, which Tell turns into flaws of Unknown
 * status. Tell then picks out one queue's jobs, adds the flaws to that queue's line and returns
 * the counts in a Tally. Jobs are told apart by their state together with marks in their status
 * message.
 */
#include "check/StrictQueue.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "posix/Join.h"
#include "posix/ReadFile.h"
#include "scheduler-client/Directives.h"
#include "scheduler-client/MovePolicy.h"
#include "scheduler-client/SchedulerConstants.h"
#include "scheduler-client/SchedulerRequests.h"

#include "check/CheckConstants.h"
#include "check/FileAccess.h"
#include "check/LineText.h"
#include "common/Constants.h"
#include "common/QueueAccounting.h"

namespace AgentUnix::StrictQueue {
namespace {

using SchedulerAnswers::Job;

// Compares the end of the URI, whatever scheme and host come before it. The "/printers/" in front
// keeps queue "office" from matching ".../printers/backoffice". The size is compared first, since
// the subtraction would wrap around for a shorter URI.
bool OfQueue(const Job& job, const std::string& queue) {
  const std::string tail = "/printers/" + queue;
  return job.printerUri.size() >= tail.size() &&
         job.printerUri.compare(job.printerUri.size() - tail.size(), tail.size(), tail) == 0;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The filter's own line, which CUPS keeps as the job's status.
bool Waits(const Job& job) {
  // Both marks are required because WaitingSince cuts out the text between them.
  return job.state == IPP_JSTATE_PROCESSING && Has(job.stateMessage, Constants::waitsSinceMark) &&
         Has(job.stateMessage, Constants::waitsForServiceMark);
}
bool StoppedAfterWaiting(const Job& job) {
  // The state is the same as for a job refused for good; the mark decides whether the advice is to
  // restart the job or to cancel it.
  return job.state == IPP_JSTATE_STOPPED && Has(job.stateMessage, Constants::stoppedAfterWaitingMark);
}
bool StoppedNeverToPrint(const Job& job) {
  return job.state == IPP_JSTATE_STOPPED && Has(job.stateMessage, Constants::refusedMark);
}

// "2026-12-21 15:02:11 +0000", as the waiting job's status says it.
std::string WaitingSince(const Job& job) {
  // Call this for a job that Waits accepts: the start is computed without checking that the first
  // mark was found. The second mark is searched for from behind the first, so the length is that
  // of the text between them.
  const std::string& message = job.stateMessage;
  const auto start = message.find(Constants::waitsSinceMark) + std::strlen(Constants::waitsSinceMark);
  return message.substr(start, message.find(Constants::waitsForServiceMark, start) - start);
}

std::vector<std::string> Ids(const std::vector<int>& jobs) {
  std::vector<std::string> ids;
  for (const int id : jobs) ids.push_back(std::to_string(id));
  return ids;
}

// Job 7 alone gives "lp -i 7 -H restart"; jobs 7 and 9 give "for job in 7 9; do lp -i $job -H
// restart; done". The list must not be empty, which TellStopped sees to by returning first.
std::string RestartCommand(const std::vector<int>& jobs) {
  if (jobs.size() == 1) return "lp -i " + std::to_string(jobs.front()) + " -H restart";
  return "for job in " + Posix::Joined(Ids(jobs), " ") + "; do lp -i $job -H restart; done";
}

std::string JobList(const std::vector<int>& jobs) {
  return (jobs.size() == 1 ? "job " : "jobs ") + Posix::Joined(Ids(jobs), ", ");
}

// The time the waiting job's status names; nothing when it names none of the filter's form.
std::optional<std::time_t> WaitingSinceTime(const Job& job) {
  std::tm since = {};
  const std::string text = WaitingSince(job);
  const char* end = strptime(text.c_str(), Constants::waitsSinceFormat, &since);
  // Text left over after the time counts as another form too, so half-understood times do not
  // enter the tally.
  if (end == nullptr || *end != '\0') return std::nullopt;
  // Read before the call to timegm, which may rewrite the structure, this field included.
  const long offset = since.tm_gmtoff;  // strptime's %z leaves the zone's offset here
  // timegm takes the fields as UTC, so the zone's offset has to come off: 15:02:11 +0200 has an
  // offset of 7200 and becomes 13:02:11 UTC.
  return timegm(&since) - offset;
}

// One pass counts both the waiting jobs and the pending ones. If several jobs wait, the tally
// counts them all while the line names the last in the list. With job 12 waiting and 13 and 14
// pending, the line says that 2 jobs wait behind it.
void TellWaiting(const std::vector<Job>& jobs, const std::string& queue, QueueLine::Line& line, std::time_t now,
                 Tally& tally) {
  std::size_t behind = 0;
  const Job* waiting = nullptr;
  for (const Job& job : jobs) {
    if (!OfQueue(job, queue)) continue;
    if (Waits(job)) {
      waiting = &job;
      ++tally.waiting;
      if (const std::optional<std::time_t> since = WaitingSinceTime(job)) {
        // A time later than now, as after a change of the clock, counts as a wait of 0 seconds
        // rather than a negative one.
        tally.longestWaitSeconds = std::max<long>(tally.longestWaitSeconds, std::max<long>(0, now - *since));
      }
    }
    if (job.state == IPP_JSTATE_PENDING) ++behind;
  }
  // Pending jobs without a waiting one are ordinary business of the queue and make no flaw.
  if (waiting == nullptr) return;
  std::string part = "job " + std::to_string(waiting->id) + " waits for the print agent service since " +
                     LineText::Quoted(WaitingSince(*waiting));
  if (behind > 0) part += ", " + std::to_string(behind) + (behind == 1 ? " job waits" : " jobs wait") + " behind it";
  line.AddFlaw(part, "the jobs go on by themselves once the service answers");
}

// The ids of the queue's jobs that are as asked.
std::vector<int> JobsOf(const std::vector<Job>& jobs, const std::string& queue, bool (*which)(const Job&)) {
  // The ids keep the order of the scheduler's list, and so do the commands built from them.
  std::vector<int> ids;
  for (const Job& job : jobs) {
    if (OfQueue(job, queue) && which(job)) ids.push_back(job.id);
  }
  return ids;
}

std::string ItOrThem(const std::vector<int>& jobs) { return jobs.size() == 1 ? "it" : "them"; }

// Unlike a waiting job, these do not go on by themselves when the service is back: someone has to
// restart them, hence the Critical status.
void TellStopped(const std::vector<Job>& jobs, const std::string& queue, QueueLine::Line& line, Tally& tally) {
  const std::vector<int> stopped = JobsOf(jobs, queue, StoppedAfterWaiting);
  // Set before the early return, so that a queue without such jobs reports 0.
  tally.stopped = static_cast<long>(stopped.size());
  if (stopped.empty()) return;
  line.AddFlaw(JobList(stopped) +
                   " stopped unprinted after waiting for the print agent service as long as MaxJobTime "
                   "allows",
               "once the service answers, restart " + ItOrThem(stopped) + " as root: " + RestartCommand(stopped),
               Check::Status::Critical);
}

// Where the scheduler did not let the filter cancel a job that will never print: the job stays
// stopped, and a CUPS client that forwards its jobs to the queue waits behind it.
void TellNeverToPrint(const std::vector<Job>& jobs, const std::string& queue, QueueLine::Line& line) {
  // These jobs are not part of the tally's stopped count, which covers the ones worth restarting.
  const std::vector<int> stopped = JobsOf(jobs, queue, StoppedNeverToPrint);
  if (stopped.empty()) return;
  line.AddFlaw(JobList(stopped) +
                   " stopped unprinted, never to print, and hold up the CUPS clients that forward jobs to the queue",
               "clear " + ItOrThem(stopped) + " as root: cancel " + Posix::Joined(Ids(stopped), " "));
}

// A job's owner who may move the job to another queue may have it print unaccounted there.
void TellMovers(const Server& server, const std::string& policy, QueueLine::Line& line) {
  // Without the whole file, a verdict on the policy would rest on missing text, so the question is
  // left open as Unknown.
  if (!server.cupsdConfUnread.empty()) {
    line.AddFlaw("whether owners may move its jobs to another queue is not known: " + server.cupsdConfUnread,
                 "check again as root", Check::Status::Unknown);
    return;
  }
  const MovePolicy::Verdict movers = MovePolicy::Of(server.cupsdConf, policy);
  if (!movers.othersThanAdministrators) return;
  line.AddFlaw("others than administrators may move its jobs to another queue, where they may print unaccounted: " +
                   LineText::Quoted(movers.why),
               std::string("let only administrators move jobs: a <Limit CUPS-Move-Job> with AuthType Default and "
                           "Require user @SYSTEM, before any other Limit that names it, in that policy of ") +
                   Constants::cupsdConfPath + " (man zrk-print-agent, Moving jobs off a strict queue)");
}

// The longest a job may wait while the service decides it (the job report's deadline), and what
// MaxJobTime must leave of itself for that once the job stops short of it.
constexpr std::time_t neededSeconds = Constants::cupsJobDeadlineSeconds + Constants::jobTimeMarginSeconds;

// Adds up to two flaws, independent of each other: a limit too short for the service's decision,
// and a cupsd.conf the filters cannot read.
void TellLimit(const Server& server, QueueLine::Line& line) {
  const std::time_t limit = server.limit.seconds;
  // A limit of 0 means none and passes. Otherwise what counts is the time left after the filter's
  // stop margin: if the margin for a limit of 100 s were 10 s, a job would have 90 s, and the flaw
  // appears when that is below the deadline.
  if (limit > 0 && limit - QueueAccounting::StopMarginSeconds(limit) < Constants::cupsJobDeadlineSeconds) {
    line.AddFlaw(LineText::Quoted(server.limit.whence) + " leaves a job less than the " +
                     std::to_string(Constants::cupsJobDeadlineSeconds) +
                     " s the print agent service may take to decide it, so such a job stops unprinted",
                 "allow at least " + std::to_string(neededSeconds) +
                     " s, or no limit, which restarts CUPS and so deletes the backups in " +
                     Constants::cupsTempoFolder + ", as root: cupsctl MaxJobTime=0");
  }
  if (!server.unreadByFilters.why.empty()) {
    line.AddFlaw(server.unreadByFilters.why + ", so a job of it waits as long as the default MaxJobTime of CUPS (" +
                     std::to_string(Constants::cupsDefaultMaxJobTimeSeconds) + " s) allows",
                 "let the filters read it, as root: chgrp " + LineText::ShellWord(server.unreadByFilters.group) + " " +
                     Constants::cupsdConfPath + " && chmod g+r " + Constants::cupsdConfPath);
  }
}

// The user and group the scheduler runs filters as (User and Group of cups-files.conf, lp by
// default), and whether they may read the file.
UnreadByFilters WhetherFiltersRead(const std::string& path) {
  struct stat status = {};
  if (stat(path.c_str(), &status) != 0) return {};  // missing: the filter takes the default, as CUPS does
  const Posix::FileText files = Posix::ReadFile(Constants::cupsFilesConfPath);
  // The default stands in both when cups-files.conf cannot be read and when it lacks the
  // directive. Where a directive is repeated, its last value is taken.
  const auto valueOf = [&files](std::string_view directive) {
    if (files.failure != Posix::FileText::Failure::None) return std::string("lp");
    return Directives::LastValue(files.text, directive).value_or("lp");
  };
  const std::string userName = valueOf("User");
  const std::string groupName = valueOf("Group");
  // Both lookups return pointers to storage of the C library, which a later lookup of the same
  // kind may overwrite, so they are used right away and not kept.
  const passwd* user = getpwnam(userName.c_str());
  const group* filters = getgrnam(groupName.c_str());
  if (user == nullptr || filters == nullptr) return {};  // nobody to tell of
  if (FileAccess::MayRead(status, user->pw_uid, filters->gr_gid)) return {};
  return {"the filters, which run as " + LineText::Quoted(userName) + ", cannot read " + path, groupName};
}

}  // namespace

// Does not stop when the jobs cannot be listed: the list stays empty, the reason is kept, and the
// configuration is still read so that its flaws can be told.
Server Read(http_t* connection) {
  Server server;
  try {
    server.jobs = SchedulerRequests::JobsNotEnded(connection);
  } catch (const SchedulerRequests::RequestFailed& failure) {
    server.jobsUnlisted = failure.Request() + ": " + failure.Cause();
  }
  // Read once, so the time limit and the move policy are judged by the same text.
  const Posix::FileText conf = Posix::ReadFile(Constants::cupsdConfPath);
  server.limit = JobTimeLimit::Of(conf, Constants::cupsdConfPath);
  server.unreadByFilters = WhetherFiltersRead(Constants::cupsdConfPath);
  server.cupsdConf = conf.text;
  if (conf.failure != Posix::FileText::Failure::None) {
    server.cupsdConfUnread = std::string(Constants::cupsdConfPath) + " cannot be read: " + std::strerror(conf.error);
  }
  return server;
}

// The tally starts anew for each call and covers one queue. The time is passed in, so that waits
// are measured against the caller's clock reading.
Tally Tell(const Server& server, const std::string& queue, const std::string& policy, QueueLine::Line& line,
           std::time_t now) {
  Tally tally;
  if (!server.jobsUnlisted.empty()) {
    line.AddFlaw("its jobs cannot be listed: " + LineText::Quoted(server.jobsUnlisted), "check again",
                 Check::Status::Unknown);
    // Marks the zeros in the tally as not known, as opposed to no jobs. The calls below then find
    // an empty list and add nothing about jobs, while the limit and the policy are still told.
    tally.jobsListed = false;
  }
  TellWaiting(server.jobs, queue, line, now, tally);
  TellStopped(server.jobs, queue, line, tally);
  TellNeverToPrint(server.jobs, queue, line);
  TellLimit(server, line);
  TellMovers(server, policy, line);
  return tally;
}

}  // namespace AgentUnix::StrictQueue
