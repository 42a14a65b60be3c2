#pragma once

#include <string>
#include <vector>

namespace ZrkTest {

// The scheduler's folder for temporary files, where the filter keeps a job's backup (inside the
// test's private namespace, where it is the test's own).
inline const char* const spoolTmpFolder = "/var/spool/cups/tmp";

// Where the filter keeps the backup of a job.
inline std::string BackupPath(const std::string& jobId) {
  return std::string(spoolTmpFolder) + "/tmp-zrk-job-" + jobId;
}

// The names in the folder, sorted; none when the folder is missing.
std::vector<std::string> SpoolFiles();

}  // namespace ZrkTest
