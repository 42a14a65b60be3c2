#pragma once

#include <string>

#include "check/Finding.h"

// What a check tells while it runs: each finding as soon as it is made, and what it waits for
// now, so that a check that runs out of time can say what took too long while the lines it made
// before still print.
namespace AgentUnix::Check {

class Progress {
 public:
  virtual ~Progress() = default;

  // From now the check waits for this ("the scheduler to answer the request to list its
  // queues"), for the finding of the name ("queues").
  virtual void Waiting(const std::string& name, const std::string& forWhat) = 0;
  virtual void Found(Finding finding) = 0;
  // A value for the checks after this one: where the scheduler answered.
  virtual void HandOn(const std::string& value) = 0;
  // A figure the check measured (Figures.h), once it knows it whole.
  virtual void Measured(const std::string& figure, long value) = 0;
};

}  // namespace AgentUnix::Check
