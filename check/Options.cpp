#include "check/Options.h"

#include <string>

namespace AgentUnix::Options {

std::optional<Chosen> Parse(int argc, const char* const* argv) {
  Chosen chosen;
  for (int at = 1; at < argc; ++at) {
    if (std::string(argv[at]) != "--json" || chosen.json) return std::nullopt;
    chosen.json = true;
  }
  return chosen;
}

}  // namespace AgentUnix::Options
