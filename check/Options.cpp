/*
 * Turns the command line into a Chosen value and writes the help text. Parse walks the arguments
 * once and returns at the first one it cannot accept, with the reason in refusal; Seconds vets a
 * time limit and SecondsRange words its refusal. Nothing is printed here and nothing exits, so the
 * caller has to act on the result.
 */
#include "check/Options.h"

#include <optional>

#include "check/CheckConstants.h"

namespace AgentUnix::Options {
namespace {

// Checks the form before converting: one to four digits and nothing else, so std::stoul can
// neither throw nor overflow. "0060" is read as 60, while "-5", "1.5" and "10000" give nothing.
std::optional<unsigned> Seconds(const std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned seconds = static_cast<unsigned>(std::stoul(text));
  if (seconds < Constants::checkLeastSeconds || seconds > Constants::checkMostSeconds) return std::nullopt;
  return seconds;
}

Chosen Refused(std::string why) {
  Chosen refused;
  refused.action = Chosen::Action::Refuse;
  refused.refusal = std::move(why);
  return refused;
}

std::string SecondsRange() {
  return "-t takes a number of seconds from " + std::to_string(Constants::checkLeastSeconds) + " to " +
         std::to_string(Constants::checkMostSeconds);
}

}  // namespace

Chosen Parse(int argc, const char* const* argv) {
  Chosen chosen;
  // Tells a limit that was given from one that was not, for the repeat test and for the default
  // after the loop.
  bool timed = false;
  for (int at = 1; at < argc; ++at) {
    const std::string argument = argv[at];
    // Accepted only as the sole argument; beside others, --help and --version end in a refusal.
    if (argc == 2 && argument == "--help") return {Chosen::Action::Help, false, 0, {}};
    if (argc == 2 && argument == "--version") return {Chosen::Action::Version, false, 0, {}};
    if (argument == "--json" && !chosen.json) {
      chosen.json = true;
      continue;
    }
    std::optional<std::string> value;
    // A -t in last place has no value to take and is refused as unknown. Otherwise the next
    // argument is consumed whatever it looks like: "-t --json" is refused with the range.
    if ((argument == "-t" || argument == "--timeout") && at + 1 < argc) {
      value = argv[++at];
    } else if (argument.rfind("--timeout=", 0) == 0) {
      // Ten is the length of "--timeout=", so "--timeout=30" leaves "30".
      value = argument.substr(10);
    }
    if (!value) return Refused("unknown or repeated argument: " + argument);
    const std::optional<unsigned> seconds = Seconds(*value);
    // A second limit is refused even when it is valid, and the repeat is named before a bad value.
    if (timed || !seconds) return Refused(timed ? "-t given twice" : SecondsRange());
    chosen.seconds = *seconds;
    timed = true;
  }
  if (!timed) chosen.seconds = Constants::checkDefaultSeconds;
  return chosen;
}

std::string Help() {
  return std::string(usage) +
         "\n"
         "Tells whether this print server is set up for the print agent, as a monitoring plugin does:\n"
         "a summary line, then one line a check, STATUS NAME: what was found; what to do.\n"
         "Exit status: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN (a check could not be made).\n"
         "  --json        the same findings as one JSON document\n"
         "  -t SECONDS    the whole check ends within so many seconds (" +
         std::to_string(Constants::checkLeastSeconds) + " to " + std::to_string(Constants::checkMostSeconds) +
         ", default " + std::to_string(Constants::checkDefaultSeconds) +
         "); give it less than the monitor waits\n"
         "  --help        this text\n"
         "  --version     the version\n"
         "Run it as root; a monitor that runs as another user runs it through sudo (see\n"
         "zrk-print-agent-check(8)). It only looks: it changes nothing.\n";
}

}  // namespace AgentUnix::Options
