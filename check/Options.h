#pragma once

#include <string>

// The check's command line, as a monitoring plugin's:
//   zrk-print-agent-check [--json] [-t SECONDS | --timeout=SECONDS]
//   zrk-print-agent-check --help | --version
namespace AgentUnix::Options {

struct Chosen {
  enum class Action { Check, Help, Version, Refuse } action = Action::Check;
  bool json = false;
  unsigned seconds = 0;  // the whole check's time; set for Check
  std::string refusal;   // for Refuse: what was wrong ("-t takes a number of seconds from 2 to 3600")
};

Chosen Parse(int argc, const char* const* argv);

// It holds no "|": printed as the first line, a monitor would take what follows one for
// performance data.
inline constexpr const char* usage = "usage: zrk-print-agent-check [--json] [-t SECONDS], or --help, or --version";

// What --help prints.
std::string Help();

}  // namespace AgentUnix::Options
