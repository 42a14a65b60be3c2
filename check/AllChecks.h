#pragma once

#include "check/Figures.h"
#include "check/Finding.h"

// Every check of zrk-print-agent-check, in the order of its lines, within the whole check's time.
// The scheduler is checked first, alone, within a share of its own: the checks that ask it need
// to know where it answers, and a scheduler that answers nothing is told at once. Then all the
// others run side by side until the time is up (SideBySide.h); each that runs out says so for
// itself, naming what it waited for. A new check is one more row of the table in AllChecks.cpp.
namespace AgentUnix::AllChecks {

struct Results {
  Check::Findings findings;
  Figures::Measured measured;  // what the checks measured (Figures.h)
};

Results Run(unsigned seconds);

// The scheduler's share of the seconds: a third, from 1 s to Constants::schedulerAnswerSeconds.
unsigned SchedulerSeconds(unsigned seconds);

}  // namespace AgentUnix::AllChecks
