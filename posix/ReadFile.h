#pragma once

#include <string>

// A file's whole content read into memory, with what stopped the reading when it could not be
// read to its end. For files the programs read whole: configuration, subscriptions, /proc.
namespace AgentUnix::Posix {

struct FileText {
  enum class Failure {
    None,
    CannotOpen,
    CannotRead,  // opened, but a read failed; text holds what came before
  };
  Failure failure = Failure::None;
  int error = 0;  // the errno of the failure
  std::string text;
};

// Opens the file as it is (a FIFO at the path is waited on: callers that fear one look first).
FileText ReadFile(const std::string& path);

}  // namespace AgentUnix::Posix
