#include "check/SubscriptionCheck.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "check/Remedies.h"
#include "scheduler/SchedulerRequests.h"
#include "scheduler/SubscriptionsFile.h"

namespace AgentUnix::SubscriptionCheck {
namespace {

using SchedulerRequests::Subscription;

// The scheduler leaves out a subscription's recipient and events for a user who may not see
// them (SubscriptionPrivateValues); every subscription it keeps has its events.
bool ValuesHidden(const Subscription& subscription) {
  return subscription.events.empty() && subscription.recipient.empty();
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

std::string Ids(const std::vector<Subscription>& subscriptions) {
  std::vector<std::string> ids;
  for (const Subscription& subscription : subscriptions) ids.push_back(std::to_string(subscription.id));
  return Joined(ids);
}

// What is wrong with the one subscription; empty when nothing is.
std::string Flaws(const Subscription& subscription) {
  std::vector<std::string> flaws;
  if (subscription.events != std::vector<std::string>{"all"}) {
    flaws.push_back("it is for the events " + Joined(subscription.events) + ", not all");
  }
  if (subscription.leaseDuration != 0) {
    flaws.push_back("its lease ends after " + std::to_string(subscription.leaseDuration) +
                    " s (notify-lease-duration is not 0)");
  }
  std::string text;
  for (const std::string& flaw : flaws) text += (text.empty() ? "" : " and ") + flaw;
  return text;
}

Check::Finding OfOne(const Subscription& subscription) {
  const std::string which = "subscription " + std::to_string(subscription.id) + " of " + subscription.owner +
                            " starts zrk-notifier (" + subscription.recipient + ")";
  const std::string flaws = Flaws(subscription);
  if (flaws.empty()) return Check::Ok(name, which + " for all events and never expires");
  return Check::Warning(name, which + ", but " + flaws + ", so some printer changes may not reach the service",
                        Remedies::RegisterAfresh());
}

Check::Finding OfNone(std::size_t hidden) {
  if (hidden == 0) {
    return Check::Critical(name, "no subscription starts zrk-notifier, so printer changes do not reach the service",
                           Remedies::Register());
  }
  const std::string found = std::to_string(hidden) +
                            " subscription(s) whose recipient the scheduler does not show to this user, and none "
                            "that starts zrk-notifier";
  if (geteuid() != 0) return Check::Unknown(name, found, Remedies::RunAsRoot("them"));
  return Check::Unknown(name, found, "let root see them: SubscriptionPrivateAccess in /etc/cups/cupsd.conf");
}

}  // namespace

Check::Finding Of(http_t* connection) {
  std::vector<Subscription> notifiers;
  std::size_t hidden = 0;
  try {
    for (Subscription& subscription : SchedulerRequests::AllSubscriptions(connection)) {
      if (ValuesHidden(subscription)) ++hidden;
      if (SubscriptionsFile::IsNotifierRecipient(subscription.recipient)) notifiers.push_back(std::move(subscription));
    }
  } catch (const SchedulerRequests::RequestFailed& failure) {
    return Check::Unknown(
        name, failure.what(),
        failure.Answered() ? Remedies::RunAsRoot("the subscriptions") : "restart CUPS and check again");
  }
  if (notifiers.empty()) return OfNone(hidden);
  if (notifiers.size() == 1) return OfOne(notifiers.front());
  return Check::Warning(name,
                        std::to_string(notifiers.size()) + " subscriptions start zrk-notifier (" + Ids(notifiers) +
                            "), so the service is told of each printer change " + std::to_string(notifiers.size()) +
                            " times",
                        Remedies::RegisterAfresh());
}

}  // namespace AgentUnix::SubscriptionCheck
