#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace ZrkTest {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644);
bool Exists(const std::string& path);
// The permission bits of the file, or nothing when it does not exist.
std::optional<mode_t> Permissions(const std::string& path);
// Where the filter keeps the backup of a job.
inline std::string BackupPath(const std::string& jobId) { return "/var/spool/cups/tmp/tmp-zrk-job-" + jobId; }
// A private folder for the running test (inside the test's namespace where there is one).
std::string ScratchFolder();
// Bytes that are a small but complete PDF document of A4 pages, with the given text on its page;
// with more pages, page N says "<text> - page N".
std::string SamplePdf(const std::string& text = "Hello from zrk", int pages = 1);

}  // namespace ZrkTest
