#pragma once

#include <optional>

// The check's command line: zrk-print-agent-check [--json].
namespace AgentUnix::Options {

struct Chosen {
  bool json = false;
};

// Nothing for a command line the check does not take.
std::optional<Chosen> Parse(int argc, const char* const* argv);

inline constexpr const char* usage = "usage: zrk-print-agent-check [--json]";

}  // namespace AgentUnix::Options
