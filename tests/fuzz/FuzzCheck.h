#pragma once

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

// What every fuzz target shares: checks that end the run, and the product's log kept off the
// terminal.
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

// Holds what the product writes to std::cerr (its log lines) while one input runs: the lines
// can be checked, and thousands of runs a second do not flood the terminal.
class CapturedLog {
 public:
  CapturedLog() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CapturedLog() { std::cerr.rdbuf(previous_); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* previous_;
};

}  // namespace ZrkFuzz
