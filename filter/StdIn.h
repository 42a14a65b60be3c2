#pragma once

#include <memory>
#include <string>

#include "filter/IntakeErrors.h"
#include "filter/MultiPartBuffer.h"

// The intake: the job's data, read whole into memory before anything is decided.
namespace AgentUnix {

// Reads standard input to its end in chunks of Constants::stdinChunkSize. The last chunk is
// always empty. Throws StdinReadError on a read error.
std::unique_ptr<MultiPartBuffer> ReadStdIn();

// Reads the named file into one chunk of its length, or throws InputFileError.
std::unique_ptr<MultiPartBuffer> ReadInputFile(const std::string& path);

}  // namespace AgentUnix
