#pragma once

#include <string>
#include <vector>

#include "check/Finding.h"

// The line of one queue, part by part: what was seen, and for each flaw what to do. The weightiest
// flaw decides the line's status, whichever comes last.
namespace AgentUnix::QueueLine {

class Line {
 public:
  void Add(std::string part);
  void AddFlaw(std::string part, std::string remedy, Check::Status weight = Check::Status::Warning);

  // "queue NAME: part, part, ...; remedy; remedy".
  Check::Finding Finding(const std::string& name) const;

 private:
  Check::Status status_ = Check::Status::Ok;
  std::vector<std::string> found_;
  std::vector<std::string> remedies_;
};

}  // namespace AgentUnix::QueueLine
