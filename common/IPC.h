#pragma once

#include <ctime>
#include <stdexcept>
#include <string>

#include "common/CupsJob.h"
#include "common/CupsRun.h"
#include "common/JobReportAnswer.h"
#include "common/ServiceExchange.h"

// The print agent service client. Each call makes one complete HTTP exchange on a connection
// of its own and returns when it is over; nothing is kept between calls and nothing is retried.
// The Ask and Report forms return what became of the exchange and never throw for the service's
// sake; the plain forms give the bare result and throw where no answer leaves them one.
namespace AgentUnix::IPC {

// "<call> error: <code>": the HTTP library's error code of the exchange, 0 for an answer that came.
std::string CallErrorText(const char* call, int errorCode);

// The failure of a call that needed an answer; its text is CallErrorText.
class ServiceCallError : public std::runtime_error {
 public:
  ServiceCallError(const char* call, int errorCode) : std::runtime_error(CallErrorText(call, errorCode)) {}
};

// The service's answer to whether it already accounts for a job.
struct KnownJobAnswer {
  enum class Kind {
    Known,         // a status-200 answer within the bounds
    NotKnown,      // any other status
    BeyondBounds,  // an answer beyond the bounds, or whose head cannot be read: counts as not known
    NoAnswer,      // none came
  };
  Kind kind = Kind::NoAnswer;
  int errorCode = 0;    // for NoAnswer: the HTTP library's error code
  std::string failure;  // for BeyondBounds and NoAnswer: what went wrong, in the administrator's words
};
// atMostSeconds, when not 0, shortens the call's read timeout and deadline to that many seconds:
// a job that may wait only so long gives up on the exchange in time.
KnownJobAnswer AskBillingExists(const std::string& jobId, std::time_t atMostSeconds = 0);

// True when the service already accounts for the job, false for any other answer. Throws
// ServiceCallError when no answer comes.
bool BillingExists(const std::string& jobId);

// The body of the service's status-200 answer within the bounds. Throws ServiceCallError otherwise.
std::string BackendAction(const std::string& jobId);

// Reports the job: the answer, as the filter decides on it.
JobReportAnswer ReportCupsJob(const sCupsJob& job);

// Reports one run of a queue with strict accounting: the job document with the run's members; the
// answer is read as for the job's report; atMostSeconds as above.
JobReportAnswer ReportCupsRun(const sCupsJob& job, const sCupsRun& run, std::time_t atMostSeconds);

// Reports the job: true when it is to be held back, false when it is to go on.
bool CupsJob(const sCupsJob& job);

// Posts the job document to the cancel path; the answer is not examined.
void CancelJob(const sCupsJob& job);

// Tells the service that a job ended with the exit code; the answer is not examined.
void EndCupsJob(const std::string& jobId, int exitCode);

// Tells the service that the CUPS configuration changed. Returns how the exchange ended, for
// telling the administrator of a change that did not reach the service; nothing of an answer
// that came is examined.
ExchangeResult CupsChange();

}  // namespace AgentUnix::IPC
