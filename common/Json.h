#pragma once

#include <string>

#include "common/CupsJob.h"
#include "common/CupsRun.h"

// The JSON documents that describe a job to the service. Every value is a JSON string,
// members keep a fixed order, and the text ends with one line feed.
namespace AgentUnix::Json {

// The job document: twelve members taken from the record.
std::string Serialize(const sCupsJob& job);

// The report of one run of a queue with strict accounting: the job document with the run's three
// members after the twelve.
std::string Serialize(const sCupsJob& job, const sCupsRun& run);

// The job end document: the first six members under "PrintJob", then "ExitCode". Part of the
// client's interface; no request of the programs sends it yet.
std::string Serialize(const sCupsJob& job, int exitCode);

}  // namespace AgentUnix::Json
