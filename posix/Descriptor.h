#pragma once

#include <unistd.h>

#include <cerrno>

// The one owner of an open file descriptor: it closes the descriptor exactly once, when the
// owner goes or is closed early, however the code that holds it ends. Moving it hands the
// descriptor on, and the one moved from holds nothing. Header-only, so the library
// libzrk-ipp-tools can use it without exporting a symbol of its own.
namespace AgentUnix::Posix {

class Descriptor {
 public:
  Descriptor() = default;
  // Takes the descriptor over; a negative one (a failed open(2)) is held as none.
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(-1); }

  int Get() const noexcept { return fd_; }
  bool IsOpen() const noexcept { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes it now: 0, or the errno of close(2), which a writer must hear (a full disk may show
  // only there). Nothing is left to close afterwards.
  int Close() noexcept {
    const int fd = Release();
    if (fd < 0) return 0;
    return close(fd) == 0 ? 0 : errno;
  }

 private:
  // Closing on the way out keeps errno: the cause of a failure is often read after the owner
  // has gone.
  void Reset(int fd) noexcept {
    if (fd_ >= 0) {
      const int saved = errno;
      close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }

  int fd_ = -1;
};

}  // namespace AgentUnix::Posix
