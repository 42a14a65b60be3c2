#include "filter/PdfParser.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/Descriptor.h"

#include "common/Log.h"
#include "filter/ChunkWriter.h"
#include "filter/Path.h"

namespace AgentUnix::PdfParser {
namespace {

// The backup holds a user's document: never readable by others, whatever the umask.
constexpr mode_t backupMode = 0660;

// Why the backup could not be created, in plain words.
struct Failure {
  bool foreignFile = false;  // a file of that name is there and is not the filter's own
  std::string cause;
};

// A file the filter itself left behind under the job's name (a run of the same job that was
// stopped): a regular file of this user's with no other name. Only such a file may go.
bool IsOwnLeftover(const std::string& path) {
  struct stat info = {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1;
}

// Creates the backup afresh: never opens a file that is already there, so the document never
// lands in a file someone else made (the spool folder is writable for a whole group). A symbolic
// link or a FIFO at the path is not followed or waited on. Returns -1 with the failure set.
int CreateBackup(const std::string& path, Failure& failure) {
  for (int attempt = 0;; ++attempt) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, backupMode);
    if (fd >= 0) {
      return fd;
    }
    if (errno != EEXIST || attempt > 0) {
      failure.cause = std::strerror(errno);
      return -1;
    }
    if (!IsOwnLeftover(path)) {
      failure = {true, "a file of that name is already there and the filter did not make it"};
      return -1;
    }
    // The folder is sticky: once it is seen to be ours, nobody else can swap it before this.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      failure.cause = std::strerror(errno);
      return -1;
    }
  }
}

// Writes all chunks and closes the file; 0, or the errno of the first failure when any byte did
// not reach it.
int WriteAndClose(Posix::Descriptor& fd, MultiPartBuffer const* buffer) {
  const int written = WriteChunks(fd.Get(), *buffer);
  const int closed = fd.Close();
  return written != 0 ? written : closed;
}

}  // namespace

std::string MakePdfBackup(const std::string& jobId, MultiPartBuffer const* buffer) {
  return MakeBackup(jobId, buffer).path;
}

Backup MakeBackup(const std::string& jobId, MultiPartBuffer const* buffer) {
  try {
    const std::string path = Path::GetTempPdfPath(jobId);
    Failure failure;
    Posix::Descriptor fd(CreateBackup(path, failure));
    if (!fd.IsOpen()) {
      // The same line for every way the file cannot be had; failure tells which it was.
      Log::Error(" Failed to open file {0}", path);
      return {{}, fmt::format("{} cannot be created: {}", path, failure.cause)};
    }
    // The umask may have taken bits off at creation; a mode that cannot be made certain
    // leaves no backup at all.
    if (fchmod(fd.Get(), backupMode) != 0) {
      const std::string reason = std::strerror(errno);
      fd.Close();
      unlink(path.c_str());
      Log::Error(" Failed to set the mode of file {0}: {1}", path, reason);
      return {{}, fmt::format("the mode of {} cannot be set to {:04o}: {}", path, backupMode, reason)};
    }
    if (const int error = WriteAndClose(fd, buffer)) {
      // A truncated document must never reach the service as if it were whole.
      unlink(path.c_str());
      Log::Error(" Failed to write file {0}", path);
      return {{}, fmt::format("{} cannot be written: {}", path, std::strerror(error))};
    }
    return {path, {}};
  } catch (const std::exception& error) {
    Log::Error(" Error making PDF backup: {}", error.what());
    return {{}, error.what()};
  }
}

}  // namespace AgentUnix::PdfParser
