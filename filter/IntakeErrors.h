#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "filter/CUPSMonitorException.h"

// The ways the intake fails to get the job's data.
namespace AgentUnix {

// A read error on standard input: the filter's own "Failed to read stdin", with the errno the
// read left.
class StdinReadError : public CUPSMonitorException {
 public:
  explicit StdinReadError(int error) noexcept : CUPSMonitorException("Failed to read stdin"), error_(error) {}
  int Errno() const noexcept { return error_; }

 private:
  int error_;
};

// A named input file that gives no job: it cannot be opened, has no length to tell (it is no
// regular file), or did not deliver all of its length. what() is the filter's own line; Cause()
// says the same in plain words for the administrator ("its input file ... cannot be opened: ...").
class InputFileError : public std::runtime_error {
 public:
  enum class Kind { CannotOpen, NoLength, ReadFailed };
  InputFileError(Kind kind, const std::string& what, std::string cause)
      : std::runtime_error(what), kind_(kind), cause_(std::move(cause)) {}
  Kind WhatFailed() const noexcept { return kind_; }
  const std::string& Cause() const noexcept { return cause_; }

 private:
  Kind kind_;
  std::string cause_;
};

}  // namespace AgentUnix
