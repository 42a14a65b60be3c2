/*
 * Fetches a queue's PPD from the scheduler over a connection the caller provides, and returns the
 * text or the reason there is none. Fetch lets CUPS write into a memory file, ReadBack turns that
 * into a string, and closing the descriptor frees the file.
 */
#include "check/QueuePpd.h"

#include <cups/cups.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "check/CheckConstants.h"

namespace AgentUnix::QueuePpd {
namespace {

// The memory file's content, at most the limit.
std::optional<std::string> ReadBack(int fd) {
  struct stat status = {};
  // The size is tested before the string is allocated, so the limit bounds the memory taken here.
  if (fstat(fd, &status) != 0 || status.st_size > Constants::ppdSizeLimit) return std::nullopt;
  std::string content(static_cast<std::size_t>(status.st_size), '\0');
  // Reads from offset 0 whatever the file position, which the download has moved to the end.
  const ssize_t count = pread(fd, content.data(), content.size(), 0);
  if (count < 0) return std::nullopt;
  // Cuts off the zero bytes that a short read would leave at the end.
  content.resize(static_cast<std::size_t>(count));
  return content;
}

}  // namespace

Fetched Fetch(http_t* connection, const std::string& queue) {
  using Outcome = Fetched::Outcome;
  // A file in memory only: the check leaves nothing behind, not even a temporary copy.
  const int fd = memfd_create("zrk-check-ppd", MFD_CLOEXEC);
  if (fd < 0) return {Outcome::Failed, {}, std::string("no memory for its PPD: ") + std::strerror(errno)};
  const std::string resource = "/printers/" + queue + ".ppd";
  const http_status_t status = cupsGetFd(connection, resource.c_str(), fd);
  // Branches that set only failure keep the outcome that Fetched starts with.
  Fetched fetched;
  if (status == HTTP_STATUS_NOT_FOUND) {
    fetched.outcome = Outcome::NoPpd;
  } else if (status != HTTP_STATUS_OK) {
    fetched.failure = std::string("the scheduler did not send its PPD: ") + httpStatus(status);
  } else if (std::optional<std::string> ppd = ReadBack(fd)) {
    fetched = {Outcome::Ppd, std::move(*ppd), {}};
  } else {
    fetched.failure = "its PPD cannot be read back, or is larger than any driver's";
  }
  close(fd);
  return fetched;
}

}  // namespace AgentUnix::QueuePpd
