/*
 * Finds out whether the local CUPS scheduler takes a connection and answers a first request, and
 * hands the place where it did on to later checks. Run passes that place as text, which Answered
 * turns back into a Place for Reconnect to use. The other functions word what is told when the
 * scheduler stops answering, refuses or runs out of time.
 */
#include "check/SchedulerCheck.h"

#include <string>

#include "scheduler-client/SchedulerConstants.h"
#include "scheduler-client/SchedulerRequests.h"

#include "check/LineText.h"
#include "check/Remedies.h"

namespace AgentUnix::SchedulerCheck {
namespace {

using LocalScheduler::ConnectResult;
using LocalScheduler::Place;

std::string Seconds(unsigned seconds) { return std::to_string(seconds) + " s"; }

// Three lines, name, host and port, in the order Answered reads them; the two must change
// together.
std::string HandOnText(const Place& place) {
  return place.name + "\n" + place.host + "\n" + std::to_string(place.port);
}

Check::Finding OfUnanswered(const ConnectResult& scheduler) {
  // Refused connections mean there is nothing to restart, so the remedy is a start; in the other
  // states the scheduler runs, and needs a restart.
  if (scheduler.state == ConnectResult::State::Stopped) {
    return Check::Critical(name,
                           std::string("the local CUPS scheduler does not run: ") + Constants::cupsDomainSocketPath +
                               " and its port refuse connections",
                           Remedies::StartCups());
  }
  return Check::Critical(name, "the local CUPS scheduler runs but does not answer: " + scheduler.seen,
                         Remedies::RestartCups());
}

}  // namespace

void Run(Check::Progress& progress, unsigned seconds) {
  progress.Waiting(name, "a place of the scheduler to take a connection");
  // With 10 seconds this allows 2500 ms for connecting, while the limit given for the answer is
  // 20.0 s.
  const int connectMilliseconds = static_cast<int>(seconds * 1000 / 4);
  // Its answer is waited for until the check ends this one: one that sends nothing and one that
  // sends its answer a byte at a time are told alike (OutOfTime).
  const ConnectResult scheduler = LocalScheduler::Connect(connectMilliseconds, 2.0 * seconds);
  if (scheduler.state != ConnectResult::State::Answering) {
    progress.Found(OfUnanswered(scheduler));
    return;
  }
  const std::string where = scheduler.place.name;
  progress.Waiting(name, "its answer at " + where + " to a first request");
  try {
    SchedulerRequests::Probe(scheduler.connection.get());
  } catch (const SchedulerRequests::RequestFailed& failure) {
    progress.Found(Check::Critical(
        name,
        "the local CUPS scheduler takes connections at " + where + " but does not answer a request: " + failure.Cause(),
        Remedies::RestartCups()));
    return;
  }
  // Handed on only after the probe was answered, so a place that merely takes connections never
  // reaches the later checks.
  progress.HandOn(HandOnText(scheduler.place));
  progress.Found(Check::Ok(name, "the local CUPS scheduler answers at " + where));
}

std::optional<Place> Answered(const std::string& handedOn) {
  // "a\nb\n631" has its line feeds at 1 and 3, which gives name "a", host "b" and port 631. Text
  // with fewer than two line feeds, the empty one included, gives no place.
  const auto first = handedOn.find('\n');
  const auto second = first == std::string::npos ? std::string::npos : handedOn.find('\n', first + 1);
  if (second == std::string::npos) return std::nullopt;
  return Place{handedOn.substr(0, first), handedOn.substr(first + 1, second - first - 1),
               std::stoi(handedOn.substr(second + 1))};
}

Check::Finding OutOfTime(const std::string& waitingFor, unsigned seconds) {
  return Check::Critical(
      name,
      "the local CUPS scheduler did not answer within " + Seconds(seconds) + ": the check waited for " + waitingFor,
      Remedies::RestartCups());
}

std::string Told(const SchedulerRequests::RequestFailed& failure) {
  // Without an answer there is no refusal to quote, so the failure's own text is told.
  if (!failure.Answered()) return failure.what();
  return "the scheduler refused to " + failure.Request() + ": " + LineText::Quoted(failure.Cause());
}

// Unknown, since the check itself saw nothing; the scheduler's own line carries the CRITICAL.
Check::Finding WithoutScheduler(const std::string& checkName) {
  return Check::Unknown(checkName, "not checked, since the scheduler does not answer", "see the scheduler line");
}

LibCups::Connection Reconnect(const Place& place, double seconds) {
  // The same time serves twice, in milliseconds for connecting and in seconds for answers: 1.5
  // gives 1500 and 1.5.
  return LocalScheduler::ConnectAt(place, static_cast<int>(seconds * 1000), seconds);
}

Check::Finding Unreachable(const std::string& checkName) {
  return Check::Unknown(checkName, "the scheduler took no connection any more", "check again");
}

}  // namespace AgentUnix::SchedulerCheck
