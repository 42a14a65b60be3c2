#pragma once

#include <memory>
#include <string>

#include "MultiPartBuffer.h"

namespace AgentUnix {

// Reads standard input to its end in chunks of Constants::stdinChunkSize. The last chunk is
// always empty. Throws CUPSMonitorException "Failed to read stdin" on a read error.
std::unique_ptr<MultiPartBuffer> ReadStdIn();

// Reads the named file into one chunk of its length. Returns nothing when the file cannot be
// opened; throws std::runtime_error when its length cannot be told (a pipe, a folder).
// Should fewer bytes arrive than the length, the chunk holds what arrived.
std::unique_ptr<MultiPartBuffer> ReadInputFile(const std::string& path);

}  // namespace AgentUnix
