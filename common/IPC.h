#pragma once

#include <string>

#include "CupsJob.h"

// The print agent service client. Each call makes one complete HTTP exchange on a connection
// of its own and returns when it is over; nothing is kept between calls and nothing is retried.
namespace AgentUnix::IPC {

// True when the service already accounts for the job (status 200), false for any other status.
// Throws std::runtime_error when no answer comes.
bool BillingExists(const std::string& jobId);

// The body of the service's status-200 answer. Throws std::runtime_error for any other outcome.
std::string BackendAction(const std::string& jobId);

// Reports the job. True when the job is to be held back, false when it is to go on.
bool CupsJob(const sCupsJob& job);

// Posts the job document to the cancel path; the answer is not examined.
void CancelJob(const sCupsJob& job);

// Tells the service that a job ended with the exit code; the answer is not examined.
void EndCupsJob(const std::string& jobId, int exitCode);

// Tells the service that the CUPS configuration changed; the answer is not examined.
void CupsChange();

}  // namespace AgentUnix::IPC
