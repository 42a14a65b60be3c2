/*
 * Makes a named pipe and keeps one descriptor that both fills and drains it, so the test needs no
 * second process to hold the other end. Close gives the descriptor up early and sets it to -1,
 * which the destructor's own Close and TakeUnread both check.
 */
#include "FilledFifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace ZrkTest {

FilledFifo::FilledFifo(std::string path, const std::string& bytes) : path_(std::move(path)) {
  // mkfifo fails on a path that exists.
  unlink(path_.c_str());
  if (mkfifo(path_.c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo " + path_ + ": " + std::strerror(errno));
  }
  // Read and write at once: the open does not wait for a peer, and the pipe keeps a writer
  // until Close.
  fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    throw std::runtime_error("open " + path_ + ": " + std::strerror(errno));
  }
  if (!bytes.empty()) Write(bytes);
}

FilledFifo::~FilledFifo() {
  Close();
  unlink(path_.c_str());
}

void FilledFifo::Write(const std::string& bytes) {
  // The descriptor does not block, so a piece that does not fit gives a short count or -1, and
  // both throw.
  if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write the whole piece into " + path_);
  }
}

void FilledFifo::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

std::string FilledFifo::TakeUnread() {
  std::string unread;
  char block[4096];
  ssize_t n = 0;
  while (fd_ >= 0 && (n = read(fd_, block, sizeof block)) > 0) {
    unread.append(block, static_cast<std::size_t>(n));
  }
  return unread;
}

}  // namespace ZrkTest
