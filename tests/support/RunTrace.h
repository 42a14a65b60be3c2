#pragma once

#include <gtest/gtest.h>

#include "Process.h"

namespace ZrkTest {

// Declared after a run, it adds the run as Described() shows it to every failure in its scope, so an
// exit status, an output or a spool folder that differs shows the program's own lines of why:
//   const ProcessResult result = ZrkTest::Run(job.Spec());
//   const RunTrace trace(result);
//   EXPECT_EQ(result.exitStatus, 0);
class RunTrace {
 public:
  explicit RunTrace(const ProcessResult& result, const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : trace_(file, line, Described(result)) {}

 private:
  testing::ScopedTrace trace_;
};

}  // namespace ZrkTest
