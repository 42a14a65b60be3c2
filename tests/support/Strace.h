#pragma once

#include <string>
#include <vector>

#include "Process.h"

namespace ZrkTest {

// The same run under strace, which writes its record to tracePath: options (trace, -P, inject,
// ...) come before the program. strace starts the program itself, so argv[0] becomes its path;
// a sanitized program checks for no leaks at its end, which cannot be done while traced.
ProcessSpec UnderStrace(const ProcessSpec& spec, const std::vector<std::string>& options, const std::string& tracePath);

// One write(2) the traced programs made to standard error, as it was made.
struct TracedWrite {
  int pid = 0;
  std::string bytes;
};

// Every write to descriptor 2 in the record of a run made with StderrWriteOptions().
std::vector<TracedWrite> StderrWrites(const std::string& tracePath);
// The options that record every write to descriptor 2, whole, from the program and its children.
std::vector<std::string> StderrWriteOptions();

}  // namespace ZrkTest
