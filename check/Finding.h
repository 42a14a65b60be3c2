#pragma once

#include <string>
#include <utility>
#include <vector>

// What one check found, as the monitoring plugins tell it: a status, what was seen, and for
// anything but OK what the administrator can do about it.
namespace AgentUnix::Check {

// In the order of their weight for a monitor, from the least.
enum class Status { Ok, Warning, Unknown, Critical };

struct Finding {
  std::string name;  // "scheduler", "queue Office", "backup tmp-zrk-job-7"
  Status status = Status::Ok;
  std::string found;   // what was seen, in plain words
  std::string remedy;  // what to do; empty for OK
};

using Findings = std::vector<Finding>;

// "OK", "WARNING", "CRITICAL", "UNKNOWN".
const char* StatusWord(Status status);

inline Finding Ok(std::string name, std::string found) { return {std::move(name), Status::Ok, std::move(found), {}}; }
inline Finding Warning(std::string name, std::string found, std::string remedy) {
  return {std::move(name), Status::Warning, std::move(found), std::move(remedy)};
}
inline Finding Critical(std::string name, std::string found, std::string remedy) {
  return {std::move(name), Status::Critical, std::move(found), std::move(remedy)};
}
inline Finding Unknown(std::string name, std::string found, std::string remedy) {
  return {std::move(name), Status::Unknown, std::move(found), std::move(remedy)};
}

}  // namespace AgentUnix::Check
