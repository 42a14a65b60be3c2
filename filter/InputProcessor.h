#pragma once

#include "filter/MultiPartBuffer.h"

namespace AgentUnix {

// True when the first bytes of the job (the window at the start of the first chunk) hold the
// PDF marker "%PDF-". Later chunks are never looked at, so the cost does not grow with the job.
bool IsPdf(MultiPartBuffer const* buffer);

// True when the job is a PDF by the scheduler's own rule for application/pdf, regex(0,^[\n\r]*%PDF)
// of mime.types: the marker "%PDF" at the very start, after line ends only, within the bytes the
// scheduler looks at. A queue with strict accounting takes nothing else for a PDF: printer-ready
// data with a marker further in is not one.
bool StartsAsPdf(MultiPartBuffer const* buffer);

}  // namespace AgentUnix
