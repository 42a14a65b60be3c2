#pragma once

#include <exception>

namespace AgentUnix {

// The filter's own failure, carrying a string literal as its message.
class CUPSMonitorException : public std::exception {
 public:
  explicit CUPSMonitorException(const char* message) noexcept : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;
};

}  // namespace AgentUnix
