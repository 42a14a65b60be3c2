#pragma once

#include "filter/MultiPartBuffer.h"

namespace AgentUnix {

// Writes every chunk, in order, to standard output, resuming after partial transfers and
// interruptions. To a pipe the chunks' pages are handed over rather than copied; to anything
// else they are written. Returns 0, or the errno of the transfer that failed.
int WriteJobData(const MultiPartBuffer& buffer);

}  // namespace AgentUnix
