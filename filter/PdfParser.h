#pragma once

#include <string>

#include "MultiPartBuffer.h"

namespace AgentUnix::PdfParser {

// Writes the whole job data into the job's backup file (see Path::GetTempPdfPath), readable
// and writable by owner and group only, and returns its path. Returns the empty string when
// no complete backup could be made; the failure is logged. Never throws.
std::string MakePdfBackup(const std::string& jobId, MultiPartBuffer const* buffer);

}  // namespace AgentUnix::PdfParser
