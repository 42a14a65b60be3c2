#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "check/Figures.h"
#include "check/Finding.h"
#include "check/Progress.h"

// Checks run side by side, each in a process of its own, until a common deadline: a check that
// waits for ever (a scheduler that drips its answer, a file that never opens, a search through
// millions of open files) takes no time from the others. At the deadline the ones still running
// are killed; what they found before stays. A check that crashes takes only itself down.
namespace AgentUnix::SideBySide {

using Clock = std::chrono::steady_clock;

// A check: it tells what it waits for and what it finds through the Progress it is given.
using Task = std::function<void(Check::Progress& progress)>;

struct Outcome {
  enum class End {
    Finished,   // it ran to its end
    OutOfTime,  // it was still running at the deadline
    Failed,     // it threw, or its process ended otherwise
  };
  End end = End::Finished;
  Check::Findings findings;  // those it told, in their order
  std::string waitingName;   // what it last said it waited for, and for which finding
  std::string waitingFor;
  std::string handedOn;  // what it handed on, if anything
  Figures::Measured measured;
  std::string failure;  // for Failed: "ended by signal 11 (Segmentation fault)", or what it threw
};

// Runs every task at once and returns their outcomes in the order of the tasks.
std::vector<Outcome> Run(const std::vector<Task>& tasks, Clock::time_point deadline);

}  // namespace AgentUnix::SideBySide
