#include "PdfParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "Log.h"
#include "Path.h"
#include "ChunkWriter.h"

namespace AgentUnix::PdfParser {
namespace {

// The backup holds a user's document: never readable by others, whatever the umask.
constexpr mode_t backupMode = 0660;

// Opens the backup for writing, created with its final permissions from the first moment.
// A symbolic link at the path is not followed, and only a regular file is replaced (a FIFO
// there would otherwise block the job). Returns -1 when the file cannot be opened.
int OpenBackup(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, backupMode);
  if (fd < 0) {
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  fchmod(fd, backupMode);
  return fd;
}

// Writes all chunks and closes the file; false when any byte did not reach it.
bool WriteAndClose(int fd, MultiPartBuffer const* buffer) {
  const bool written = WriteChunks(fd, *buffer) == 0;
  const bool closed = close(fd) == 0;
  return written && closed;
}

}  // namespace

std::string MakePdfBackup(const std::string& jobId, MultiPartBuffer const* buffer) {
  try {
    const std::string path = Path::GetTempPdfPath(jobId);
    const int fd = OpenBackup(path);
    if (fd < 0) {
      Log::Error(" Failed to open file {0}", path);
      return {};
    }
    if (!WriteAndClose(fd, buffer)) {
      // A truncated document must never reach the service as if it were whole.
      std::remove(path.c_str());
      Log::Error(" Failed to write file {0}", path);
      return {};
    }
    return path;
  } catch (const std::exception& error) {
    Log::Error(" Error making PDF backup: {}", error.what());
    return {};
  }
}

}  // namespace AgentUnix::PdfParser
