#pragma once

#include <string>

#include "filter/MultiPartBuffer.h"

namespace AgentUnix::PdfParser {

// Writes the whole job data into the job's backup file (see Path::GetTempPdfPath), readable
// and writable by owner and group only, and returns its path. Returns the empty string when
// no complete backup could be made; the failure is logged. Never throws.
std::string MakePdfBackup(const std::string& jobId, MultiPartBuffer const* buffer);

// The job's backup as MakePdfBackup makes it, or why none could be made.
struct Backup {
  std::string path;     // empty when no complete backup was made
  std::string failure;  // in plain words: "/var/spool/cups/tmp/tmp-zrk-job-42 cannot be written: ..."
};
Backup MakeBackup(const std::string& jobId, MultiPartBuffer const* buffer);

}  // namespace AgentUnix::PdfParser
