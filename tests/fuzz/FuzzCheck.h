#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// What every fuzz target shares: checks that end the run, the product's log kept off the
// terminal, and an input read by libcups as a stream of bytes.
namespace ZrkFuzz {

// A failed check ends the process as a sanitizer finding does, so libFuzzer keeps the input as
// a crash file. The detail (a callable giving a std::string) is only built when the check fails.
template <typename Detail>
void Check(bool holds, const char* what, const Detail& detail) {
  if (!holds) {
    std::fprintf(stderr, "==zrk-fuzz== check failed: %s\n%s\n", what, std::string(detail()).c_str());
    std::abort();
  }
}

inline void Check(bool holds, const char* what) {
  Check(holds, what, [] { return std::string(); });
}

// Holds what the product writes to standard error (its log lines, one write each) while one
// input runs: the lines can be checked, and thousands of runs a second do not flood the
// terminal. Standard error is one in-memory file for the whole run, emptied for each input.
class CapturedLog {
 public:
  CapturedLog() : saved_(dup(STDERR_FILENO)) {
    static const int file = memfd_create("zrk-fuzz-log", MFD_CLOEXEC);
    file_ = file;
    ftruncate(file_, 0);
    lseek(file_, 0, SEEK_SET);
    dup2(file_, STDERR_FILENO);
  }
  ~CapturedLog() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string Text() const {
    std::string text(static_cast<std::size_t>(lseek(file_, 0, SEEK_END)), '\0');
    const ssize_t n = pread(file_, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
  }

 private:
  int saved_;
  int file_ = -1;
};

// The input as libcups reads an IPP message (ippReadIO): as far as it goes, then no more.
class BytesReader {
 public:
  BytesReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  static ssize_t Read(void* context, unsigned char* buffer, size_t bytes) {
    auto* reader = static_cast<BytesReader*>(context);
    const std::size_t count = std::min(bytes, reader->size_ - reader->offset_);
    std::copy_n(reader->data_ + reader->offset_, count, buffer);
    reader->offset_ += count;
    return static_cast<ssize_t>(count);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

}  // namespace ZrkFuzz
