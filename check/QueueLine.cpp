#include "check/QueueLine.h"

namespace AgentUnix::QueueLine {
namespace {

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : separator) + text;
  return joined;
}

}  // namespace

void Line::Add(std::string part) { found_.push_back(std::move(part)); }

void Line::AddFlaw(std::string part, std::string remedy, Check::Status weight) {
  found_.push_back(std::move(part));
  remedies_.push_back(std::move(remedy));
  if (weight > status_) status_ = weight;
}

Check::Finding Line::Finding(const std::string& name) const {
  return {name, status_, Joined(found_, ", "), Joined(remedies_, "; ")};
}

}  // namespace AgentUnix::QueueLine
