#include "check/AllChecks.h"

#include <algorithm>
#include <optional>
#include <string>

#include "check/CheckConstants.h"
#include "check/LogLevelCheck.h"
#include "check/ProgramsCheck.h"
#include "check/QueuesCheck.h"
#include "check/Remedies.h"
#include "check/SchedulerCheck.h"
#include "check/ServiceCheck.h"
#include "check/SideBySide.h"
#include "check/SpoolCheck.h"
#include "check/SubscriptionCheck.h"
#include "scheduler/SchedulerConstants.h"

namespace AgentUnix::AllChecks {
namespace {

using Clock = SideBySide::Clock;
using Outcome = SideBySide::Outcome;

// What every check after the scheduler's knows.
struct Context {
  std::optional<LocalScheduler::Place> scheduler;  // nothing when it does not answer
  Clock::time_point deadline;
};

double SecondsLeft(const Context& context) {
  return std::max(0.001, std::chrono::duration<double>(context.deadline - Clock::now()).count());
}

// A connection to the scheduler for the check of the name; without one the check says why.
LibCups::Connection Connected(const char* name, const Context& context, Check::Progress& progress) {
  if (!context.scheduler) {
    progress.Found(SchedulerCheck::WithoutScheduler(name));
    return nullptr;
  }
  progress.Waiting(name, "a connection at " + context.scheduler->name);
  LibCups::Connection connection = SchedulerCheck::Reconnect(*context.scheduler, SecondsLeft(context));
  if (!connection) progress.Found(SchedulerCheck::Unreachable(name));
  return connection;
}

void Subscription(Check::Progress& progress, const Context& context) {
  const LibCups::Connection connection = Connected(SubscriptionCheck::name, context, progress);
  if (!connection) return;
  progress.Waiting(SubscriptionCheck::name, "the scheduler to answer the request to list its subscriptions");
  progress.Found(SubscriptionCheck::Of(connection.get()));
}

void Program(Check::Progress& progress, const char* name, const char* place) {
  progress.Waiting(name, std::string(Constants::cupsFilesConfPath) + " to be read, and its ServerBin examined");
  progress.Found(ProgramsCheck::Of(ProgramsCheck::Find(), name, place));
}

void Filter(Check::Progress& progress, const Context&) { Program(progress, "zrk-filter", Constants::filterProgram); }

void Notifier(Check::Progress& progress, const Context&) {
  Program(progress, "zrk-notifier", Constants::notifierProgram);
}

void Queues(Check::Progress& progress, const Context& context) {
  const LibCups::Connection connection = Connected(QueuesCheck::noQueueName, context, progress);
  if (!connection) return;
  QueuesCheck::Run(connection.get(), progress);
}

void Service(Check::Progress& progress, const Context& context) {
  // The search for the port's holder stops on its own a little before the end, so its line
  // still tells what it found.
  ServiceCheck::Run(progress, context.deadline - std::chrono::milliseconds(Constants::reportMilliseconds));
}

void Spool(Check::Progress& progress, const Context& context) {
  SpoolCheck::Connect connect;
  if (context.scheduler) {
    connect = [&context] { return SchedulerCheck::Reconnect(*context.scheduler, SecondsLeft(context)); };
  }
  SpoolCheck::Run(connect, progress);
}

void LogLevel(Check::Progress& progress, const Context&) {
  progress.Waiting(LogLevelCheck::name, std::string(Constants::cupsdConfPath) + " to be read");
  progress.Found(LogLevelCheck::Of());
}

// The checks after the scheduler's, in the order of their lines: the name of the first line
// each makes, and what it does.
struct Row {
  const char* name;
  void (*run)(Check::Progress&, const Context&);
};
constexpr Row checks[] = {
    {SubscriptionCheck::name, Subscription}, {"zrk-filter", Filter},        {"zrk-notifier", Notifier},
    {QueuesCheck::noQueueName, Queues},      {ServiceCheck::name, Service}, {SpoolCheck::folderName, Spool},
    {LogLevelCheck::name, LogLevel},
};

// The lines of one check: those it made, and for one that ran out of time or failed, a line
// that says so.
void Add(const Outcome& outcome, const char* name, unsigned seconds, Check::Findings& findings) {
  findings.insert(findings.end(), outcome.findings.begin(), outcome.findings.end());
  const std::string which = outcome.waitingName.empty() ? name : outcome.waitingName;
  if (outcome.end == Outcome::End::OutOfTime) {
    findings.push_back(Check::Unknown(
        which, "the check ran out of its " + std::to_string(seconds) + " s waiting for " + outcome.waitingFor,
        Remedies::CheckAgain()));
  } else if (outcome.end == Outcome::End::Failed) {
    findings.push_back(Check::Unknown(which, "the check of it failed: " + outcome.failure, "check again"));
  } else if (outcome.findings.empty()) {
    findings.push_back(Check::Unknown(name, "the check of it told nothing", "check again"));
  }
}

Check::Finding OfScheduler(const Outcome& outcome, unsigned seconds) {
  if (outcome.end == Outcome::End::OutOfTime) return SchedulerCheck::OutOfTime(outcome.waitingFor, seconds);
  if (outcome.end == Outcome::End::Finished && !outcome.findings.empty()) return outcome.findings.front();
  const std::string failure = outcome.end == Outcome::End::Failed ? outcome.failure : "it told nothing";
  return Check::Unknown(SchedulerCheck::name, "the check of it failed: " + failure, "check again");
}

}  // namespace

unsigned SchedulerSeconds(unsigned seconds) { return std::clamp(seconds / 3, 1u, Constants::schedulerAnswerSeconds); }

Check::Findings Run(unsigned seconds) {
  const Clock::time_point start = Clock::now();
  Context context;
  context.deadline = start + std::chrono::seconds(seconds) - std::chrono::milliseconds(Constants::reportMilliseconds);
  const unsigned schedulerSeconds = SchedulerSeconds(seconds);
  const SideBySide::Task scheduler = [schedulerSeconds](Check::Progress& progress) {
    SchedulerCheck::Run(progress, schedulerSeconds);
  };
  const Clock::time_point schedulerEnd = start + std::chrono::seconds(schedulerSeconds);
  const Outcome answered = SideBySide::Run({scheduler}, std::min(context.deadline, schedulerEnd)).front();
  Check::Findings findings{OfScheduler(answered, schedulerSeconds)};
  context.scheduler = SchedulerCheck::Answered(answered.handedOn);

  std::vector<SideBySide::Task> tasks;
  for (const Row& row : checks) {
    tasks.push_back([&row, &context](Check::Progress& progress) { row.run(progress, context); });
  }
  const std::vector<Outcome> outcomes = SideBySide::Run(tasks, context.deadline);
  for (std::size_t at = 0; at < outcomes.size(); ++at) Add(outcomes[at], checks[at].name, seconds, findings);
  return findings;
}

}  // namespace AgentUnix::AllChecks
