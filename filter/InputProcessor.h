#pragma once

#include "filter/MultiPartBuffer.h"

namespace AgentUnix {

// True when the first bytes of the job (the window at the start of the first chunk) hold the
// PDF marker "%PDF-". Later chunks are never looked at, so the cost does not grow with the job.
bool IsPdf(MultiPartBuffer const* buffer);

}  // namespace AgentUnix
