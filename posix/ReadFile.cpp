/*
 * Reads a file block by block until read reports the end, and returns the text together with any
 * failure. It relies on no file size, since files in /proc commonly report 0.
 */
#include "posix/ReadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "posix/Descriptor.h"
#include "posix/PosixConstants.h"

namespace AgentUnix::Posix {

FileText ReadFile(const std::string& path) {
  FileText file;
  const Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) {
    file.failure = FileText::Failure::CannotOpen;
    file.error = errno;
    return file;
  }
  std::vector<char> block(Constants::readBlockSize);
  for (;;) {
    const ssize_t count = read(fd.Get(), block.data(), block.size());
    // A signal came before any data, so the same read is tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      file.failure = FileText::Failure::CannotRead;
      file.error = errno;
      return file;
    }
    // Zero bytes is the end of the file; failure is still None here.
    if (count == 0) return file;
    file.text.append(block.data(), static_cast<std::size_t>(count));
  }
}

}  // namespace AgentUnix::Posix
