#pragma once

#include <stdexcept>
#include <string>

#include "CupsJob.h"
#include "ServiceExchange.h"

// The print agent service client. Each call makes one complete HTTP exchange on a connection
// of its own and returns when it is over; nothing is kept between calls and nothing is retried.
namespace AgentUnix::IPC {

// The failure of a call that needed an answer: its text is "<call> error: <code>", the HTTP
// library's error code (0 for an answer that came); the answer tells what happened.
class ServiceCallError : public std::runtime_error {
 public:
  ServiceCallError(const char* call, ServiceAnswer answer);
  const ServiceAnswer& Answer() const noexcept { return answer_; }

 private:
  ServiceAnswer answer_;
};

// The result of a call that asks the service a yes-or-no question, with how its exchange ended,
// for a caller that tells the administrator what went wrong.
struct Verdict {
  bool yes = false;
  ServiceAnswer answer;
};

// True when the service already accounts for the job (a readable status-200 answer), false for
// any other status and for an answer beyond the bounds. Throws ServiceCallError when no answer
// comes.
bool BillingExists(const std::string& jobId);
// The same, with the answer.
Verdict AskBillingExists(const std::string& jobId);

// The body of the service's readable status-200 answer. Throws ServiceCallError otherwise.
std::string BackendAction(const std::string& jobId);

// Reports the job. True when the job is to be held back, false when it is to go on: false only
// when no answer comes or a readable status-200 answer says "Cancel" false.
bool CupsJob(const sCupsJob& job);
// The same, with the answer; a status-200 answer whose decision cannot be read comes back
// Unreadable, with the reader's complaint as its cause.
Verdict ReportCupsJob(const sCupsJob& job);

// Posts the job document to the cancel path; the answer is not examined.
void CancelJob(const sCupsJob& job);

// Tells the service that a job ended with the exit code; the answer is not examined.
void EndCupsJob(const std::string& jobId, int exitCode);

// Tells the service that the CUPS configuration changed. Returns how the exchange ended, for
// telling the administrator of a change that did not reach the service; nothing of an answer
// that came is examined.
ServiceAnswer CupsChange();

}  // namespace AgentUnix::IPC
