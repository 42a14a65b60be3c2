#pragma once

#include <cups/http.h>
#include <cups/ipp.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "scheduler-client/SchedulerAnswers.h"

// The IPP requests the package's own programs make of the local scheduler. Run as root, as the
// package's scripts and an administrator run them, they see and may end every subscription;
// another user is shown what the scheduler's policy shows anyone.
namespace AgentUnix::SchedulerRequests {

// A request that failed: the scheduler gave no answer ("did not answer the request to list its
// subscriptions: Connection timed out") or refused it ("refused to cancel subscription 3: ...").
class RequestFailed : public std::runtime_error {
 public:
  RequestFailed(const std::string& request, const std::string& cause, bool answered);
  bool Answered() const noexcept { return answered_; }
  // What was asked ("list its subscriptions"), and why it failed: for a refusal the scheduler's
  // own words, which are outside text; otherwise the connection's error.
  const std::string& Request() const noexcept { return request_; }
  const std::string& Cause() const noexcept { return cause_; }

 private:
  std::string request_;
  std::string cause_;
  bool answered_;
};

using SchedulerAnswers::Job;
using SchedulerAnswers::Printer;
using SchedulerAnswers::Subscription;

// Any answer to a small request (CUPS-Get-Default), refusals included: a scheduler answers when
// it answers a request, not when its socket takes a connection. Throws RequestFailed, unanswered
// when no answer came, answered when the scheduler refused it over HTTP (an authentication it
// wants, a request it forbids).
void Probe(http_t* connection);

// Every subscription of the scheduler, of every owner, printer and job. Throws RequestFailed.
std::vector<Subscription> AllSubscriptions(http_t* connection);

// Ends the subscription. Throws RequestFailed.
void CancelSubscription(http_t* connection, int id);

// Cancels the job, asking in its owner's name, as the owner may cancel a job under the scheduler's
// default policy; where the queue's policy wants the request authenticated, libcups does so as the
// program's own user (a filter's: lp), whom the policy may name. Throws RequestFailed.
void CancelJobForItsOwner(http_t* connection, int jobId, const std::string& owner);

// Every queue of the scheduler. Throws RequestFailed.
std::vector<Printer> AllPrinters(http_t* connection);

// The state of every job the scheduler knows, of every user, ended ones included, in one
// request. Throws RequestFailed.
std::map<int, ipp_jstate_t> AllJobStates(http_t* connection);

// Every job that has not ended, of every user, with its queue and its status, in one request.
// Throws RequestFailed.
std::vector<Job> JobsNotEnded(http_t* connection);

}  // namespace AgentUnix::SchedulerRequests
