#pragma once

#include <string>
#include <vector>

namespace ZrkTest {

// One subscription as the private scheduler tells it over IPP.
struct Subscription {
  int id = 0;
  std::string owner;
  std::string recipient;
  std::string events;  // the values of notify-events, joined by ","
  int leaseDuration = -1;
};

// Every subscription the private scheduler (CupsScheduler) holds, asked over IPP
// (Get-Subscriptions) through its socket. Fails the test when the scheduler cannot be reached.
std::vector<Subscription> SchedulerSubscriptions();

// Asks the private scheduler for a server subscription to all events for the recipient, with a
// lease that never ends, as RegisterZrkNotifier does; the owner is the user who asks, or the one
// named. Returns its id, or -1 (and fails the test).
int CreateServerSubscription(const std::string& recipient, const std::string& owner = "");

// The same, by the user who asks, for other events ("printer-added", ...) and a lease of so many
// seconds, as a subscription made by hand may be.
int CreateServerSubscription(const std::string& recipient, const std::vector<std::string>& events, int leaseDuration);

// A subscription to job events whose events are fetched (ippget): it starts no notifier and has
// no recipient. Returns its id, or -1 (and fails the test).
int CreatePullSubscription();

}  // namespace ZrkTest
