/*
 * Turns the scheduler's subscriptions into a single finding on whether printer changes reach the
 * service. Examine fetches the list over the connection and hands it, with what the subscriptions
 * file says, to ForSubscriptions, which decides from its arguments alone. There the number of
 * subscriptions that start the notifier picks the path: none goes to OfNone, one to OfOne, and
 * several give a warning. No state is kept between calls.
 */
#include "check/SubscriptionCheck.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "posix/Join.h"
#include "scheduler-client/SchedulerConstants.h"
#include "scheduler-client/SchedulerRequests.h"
#include "scheduler-client/SubscriptionsFile.h"

#include "check/LineText.h"
#include "check/Remedies.h"
#include "check/SchedulerCheck.h"

namespace AgentUnix::SubscriptionCheck {
namespace {

using LineText::Quoted;
using SchedulerAnswers::Subscription;

// The events the notifier tells the service of, and the names that cover each besides its own.
constexpr const char* toldEvents[] = {"printer-added", "printer-deleted", "printer-modified"};
constexpr const char* coveringAll[] = {"all", "printer-changed"};

// The scheduler leaves out a subscription's recipient and events for a user who may not see
// them (SubscriptionPrivateValues); every subscription it keeps has its events.
bool ValuesHidden(const Subscription& subscription) {
  return subscription.events.empty() && subscription.recipient.empty();
}

// Names are compared whole: "printer-added" covers just itself, while "printer-changed" covers
// each of the told events. An empty list covers nothing.
bool Covers(const Subscription& subscription, const std::string& event) {
  for (const std::string& subscribed : subscription.events) {
    if (subscribed == event ||
        std::find(std::begin(coveringAll), std::end(coveringAll), subscribed) != std::end(coveringAll)) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> QuotedEach(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  for (const std::string& text : texts) quoted.push_back(Quoted(text));
  return quoted;
}

// The result keeps the order of toldEvents: for a subscription to "printer-added" alone it is
// printer-deleted, printer-modified; for "all" it is empty.
std::vector<std::string> Missing(const Subscription& subscription) {
  std::vector<std::string> missing;
  for (const char* event : toldEvents) {
    if (!Covers(subscription, event)) missing.emplace_back(event);
  }
  return missing;
}

// The start of a sentence that OfOne finishes, hence no full stop.
std::string Described(const Subscription& subscription) {
  const std::string requester = subscription.owner.empty() ? "an unnamed user" : Quoted(subscription.owner);
  return "subscription " + std::to_string(subscription.id) + " requested by " + requester + " starts zrk-notifier (" +
         Quoted(subscription.recipient) + ")";
}

std::string Events(const Subscription& subscription) {
  return subscription.events.empty() ? "no events"
                                     : "the events " + Posix::Joined(QuotedEach(subscription.events), ", ");
}

Check::Finding OfOne(const Subscription& subscription) {
  const std::vector<std::string> missing = Missing(subscription);
  const std::string which = Described(subscription);
  // Nothing the service needs is covered, which includes an empty event list. This is settled
  // before the flaws below, so those deal with partial cover at worst, and the lease is not looked
  // at here.
  if (missing.size() == std::size(toldEvents)) {
    return Check::Critical(
        name, which + ", but only for " + Events(subscription) + ", so no printer change reaches the service",
        Remedies::RegisterAfresh());
  }
  // Both flaws can hold at once; they are then told in one warning, joined by "and".
  std::vector<std::string> flaws;
  if (!missing.empty()) {
    flaws.push_back("it is for " + Events(subscription) + ", not " + Posix::Joined(missing, " or "));
  }
  // A lease of 0 means that the subscription does not expire; any other value is its length in
  // seconds.
  if (subscription.leaseDuration != 0) {
    flaws.push_back("its lease ends after " + std::to_string(subscription.leaseDuration) +
                    " s (notify-lease-duration is not 0)");
  }
  if (flaws.empty()) {
    const bool all = subscription.events == std::vector<std::string>{"all"};
    return Check::Ok(name, which + (all ? " for all events" : " for " + Events(subscription)) + " and never expires");
  }
  // With both flaws the missing events decide the wording, since those changes are lost already,
  // while the lease has yet to end.
  const std::string reaching = missing.empty() ? "printer changes stop reaching the service when it ends"
                                               : "changes of those kinds do not reach the service";
  return Check::Warning(name, which + ", but " + Posix::Joined(flaws, " and ") + ", so " + reaching,
                        Remedies::RegisterAfresh());
}

// A hidden subscription might be the notifier's, so CRITICAL is given only when hidden is 0;
// otherwise the answer is UNKNOWN.
Check::Finding OfNone(std::size_t hidden, bool namesNotifier) {
  if (hidden == 0) {
    const std::string found = "no subscription starts zrk-notifier, so printer changes do not reach the service";
    if (!namesNotifier) return Check::Critical(name, found, Remedies::Register());
    // Registering at once would achieve nothing while the file still names a subscription, so the
    // remedy puts the wait first.
    return Check::Critical(name,
                           found + ", though " + Constants::cupsSubscriptionsPath +
                               " still names one, which RegisterZrkNotifier() takes as registered",
                           std::string("wait until the scheduler has written ") + Constants::cupsSubscriptionsPath +
                               " without it (within its DirtyCleanInterval, 30 s by default), then " +
                               Remedies::Register());
  }
  const std::string found = std::to_string(hidden) +
                            " subscription(s) whose recipient the scheduler does not show to this user, and none "
                            "that starts zrk-notifier";
  // Another user is told to try as root. Root, who still sees no recipients, needs the scheduler's
  // set-up changed instead.
  if (geteuid() != 0) return Check::Unknown(name, found, Remedies::RunAsRoot("them"));
  return Check::Unknown(name, found,
                        "let root see them: add @SYSTEM to SubscriptionPrivateAccess in /etc/cups/cupsd.conf and "
                        "restart CUPS");
}

}  // namespace

Check::Finding ForSubscriptions(const std::vector<Subscription>& subscriptions, bool namesNotifier) {
  std::vector<Subscription> notifiers;
  std::size_t hidden = 0;
  for (const Subscription& subscription : subscriptions) {
    if (ValuesHidden(subscription)) ++hidden;
    if (SubscriptionsFile::IsNotifierRecipient(subscription.recipient)) notifiers.push_back(subscription);
  }
  if (notifiers.empty()) return OfNone(hidden, namesNotifier);
  // Events and lease are examined only for a lone subscription; several are reported by their
  // count and ids.
  if (notifiers.size() == 1) return OfOne(notifiers.front());
  return Check::Warning(name,
                        std::to_string(notifiers.size()) + " subscriptions start zrk-notifier (" +
                            SchedulerAnswers::IdsOf(notifiers) + "), so the service is told of each printer change " +
                            std::to_string(notifiers.size()) + " times",
                        Remedies::RegisterAfresh());
}

Check::Finding Examine(http_t* connection) {
  std::vector<Subscription> subscriptions;
  try {
    subscriptions = SchedulerRequests::AllSubscriptions(connection);
  } catch (const SchedulerRequests::RequestFailed& failure) {
    // An answer that refuses the request may differ for root, whereas no answer at all calls for
    // another remedy.
    return Check::Unknown(name, SchedulerCheck::Told(failure),
                          failure.Answered() ? Remedies::RunAsRoot("the subscriptions") : Remedies::Unanswered());
  }
  // The file is consulted besides the scheduler's list because it is written later and can lag
  // behind it.
  return ForSubscriptions(subscriptions,
                          SubscriptionsFile::NamesNotifierSubscriptionIfReadable(Constants::cupsSubscriptionsPath));
}

}  // namespace AgentUnix::SubscriptionCheck
