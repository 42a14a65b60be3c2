#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>

// The filter's own fixed names, sizes and times; common/Constants.h holds the service's.
namespace AgentUnix::Constants {

// A job whose options carry this tag was already handled on the client side.
inline const char* alreadyProcessedTag = "zrk-already-processed";

// Standard input is read in chunks of this size, kept in memory until the job is decided.
inline constexpr std::size_t stdinChunkSize = 25165824;  // 24 MiB
// Only the first bytes of the job are searched for the PDF marker.
inline constexpr std::size_t pdfSearchWindow = 5000;
// The scheduler types a document by its first bytes, as many as its typing buffer holds
// (MIME_MAX_BUFFER of CUPS 2.4); a strict queue's PDF test looks at no more of them.
inline constexpr std::size_t cupsTypingWindow = 4096;
// A strict queue's job that cannot reach the service asks it again after this pause: one connection
// attempt every few seconds at most, and nothing in between.
inline constexpr std::time_t strictRetrySeconds = 5;

// A strict queue's job that will never print is cancelled once the backend has taken what the job
// passed on before, which it waits for this long at most; the scheduler is given this long to take
// the connection, and to answer.
inline constexpr std::chrono::seconds withdrawalDrainWait{30};
inline constexpr int withdrawalConnectMilliseconds = 2000;
inline constexpr double withdrawalAnswerSeconds = 10.0;

// After a hold-back answer the filter waits this long for CUPS to stop it, then fails the job.
inline constexpr std::time_t holdBackWaitSeconds = 10;
// How long the filter, ending after a line that must become the job's status, waits at most for
// the scheduler to read its standard error.
inline constexpr std::chrono::milliseconds lineReadWait{2000};

}  // namespace AgentUnix::Constants
