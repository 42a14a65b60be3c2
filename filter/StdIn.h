#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "MultiPartBuffer.h"

namespace AgentUnix {

// Reads standard input to its end in chunks of Constants::stdinChunkSize. The last chunk is
// always empty. Throws CUPSMonitorException "Failed to read stdin" on a read error.
std::unique_ptr<MultiPartBuffer> ReadStdIn();

// A named input file that gives no job: it cannot be opened, has no length to tell (it is no
// regular file), or did not deliver all of its length.
class InputFileError : public std::runtime_error {
 public:
  enum class Kind { CannotOpen, NoLength, ReadFailed };
  InputFileError(Kind kind, const std::string& cause) : std::runtime_error(cause), kind_(kind) {}
  Kind WhatFailed() const noexcept { return kind_; }

 private:
  Kind kind_;
};

// Reads the named file into one chunk of its length, or throws InputFileError.
std::unique_ptr<MultiPartBuffer> ReadInputFile(const std::string& path);

}  // namespace AgentUnix
