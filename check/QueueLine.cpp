/*
 * Gathers a queue's observations, remedies and status, and joins them into one finding on request.
 */
#include "check/QueueLine.h"

#include "posix/Join.h"

namespace AgentUnix::QueueLine {

void Line::Add(std::string part) { found_.push_back(std::move(part)); }

void Line::AddFlaw(std::string part, std::string remedy, Check::Status weight) {
  found_.push_back(std::move(part));
  remedies_.push_back(std::move(remedy));
  // The status only rises; this relies on Check::Status listing its values from lightest to
  // weightiest.
  if (weight > status_) status_ = weight;
}

Check::Finding Line::Finding(const std::string& name) const {
  return {name, status_, Posix::Joined(found_, ", "), Posix::Joined(remedies_, "; ")};
}

}  // namespace AgentUnix::QueueLine
