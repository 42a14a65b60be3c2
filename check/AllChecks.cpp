#include "check/AllChecks.h"

#include <algorithm>
#include <optional>
#include <string>

#include "scheduler-client/SchedulerConstants.h"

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

void Subscription(Check::Progress& progress, const Context&, http_t* scheduler) {
  progress.Waiting(SubscriptionCheck::name, "the scheduler to answer the request to list its subscriptions");
  progress.Found(SubscriptionCheck::Examine(scheduler));
}

// A program CUPS runs, as ProgramsCheck requires it: a row of the table below for each.
template <const ProgramsCheck::Program& program>
void Program(Check::Progress& progress, const Context&, http_t*) {
  progress.Waiting(program.name, std::string(Constants::cupsFilesConfPath) + " to be read, and its ServerBin examined");
  progress.Found(ProgramsCheck::Examine(ProgramsCheck::Find(), program));
}

void Queues(Check::Progress& progress, const Context&, http_t* scheduler) { QueuesCheck::Run(scheduler, progress); }

void Service(Check::Progress& progress, const Context& context, http_t*) {
  // The search for the port's holder stops on its own a little before the end, so its line
  // still tells what it found.
  ServiceCheck::Run(progress, context.deadline - std::chrono::milliseconds(Constants::reportMilliseconds));
}

// The spool folder needs no scheduler; its backups do, and the check asks for a connection only
// once there are backups to tell.
void Spool(Check::Progress& progress, const Context& context, http_t*) {
  SpoolCheck::Connect connect;
  if (context.scheduler) {
    connect = [&context] { return SchedulerCheck::Reconnect(*context.scheduler, SecondsLeft(context)); };
  }
  SpoolCheck::Run(connect, progress);
}

void LogLevel(Check::Progress& progress, const Context&, http_t*) {
  progress.Waiting(LogLevelCheck::name, std::string(Constants::cupsdConfPath) + " to be read");
  progress.Found(LogLevelCheck::Examine());
}

// The checks after the scheduler's, in the order of their lines: the name of the first line
// each makes, whether it runs only with a connection to the scheduler (without one, its line
// says it was not checked), and what it does.
enum class Needs { Nothing, Scheduler };
struct Row {
  const char* name;
  Needs needs;
  void (*run)(Check::Progress&, const Context&, http_t* scheduler);
};
constexpr Row checks[] = {
    {SubscriptionCheck::name, Needs::Scheduler, Subscription},
    {ProgramsCheck::filter.name, Needs::Nothing, Program<ProgramsCheck::filter>},
    {ProgramsCheck::notifier.name, Needs::Nothing, Program<ProgramsCheck::notifier>},
    {QueuesCheck::noQueueName, Needs::Scheduler, Queues},
    {ServiceCheck::name, Needs::Nothing, Service},
    {SpoolCheck::folderName, Needs::Nothing, Spool},
    {LogLevelCheck::name, Needs::Nothing, LogLevel},
};

void RunRow(const Row& row, const Context& context, Check::Progress& progress) {
  if (row.needs == Needs::Nothing) return row.run(progress, context, nullptr);
  const LibCups::Connection connection = Connected(row.name, context, progress);
  if (connection) row.run(progress, context, connection.get());
}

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

Results Run(unsigned seconds) {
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
    tasks.push_back([&row, &context](Check::Progress& progress) { RunRow(row, context, progress); });
  }
  const std::vector<Outcome> outcomes = SideBySide::Run(tasks, context.deadline);
  Figures::Measured measured;
  for (std::size_t at = 0; at < outcomes.size(); ++at) {
    Add(outcomes[at], checks[at].name, seconds, findings);
    measured.insert(outcomes[at].measured.begin(), outcomes[at].measured.end());
  }
  return {findings, measured};
}

}  // namespace AgentUnix::AllChecks
