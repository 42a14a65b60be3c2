#pragma once

#include <string>

namespace AgentUnix {

// One printing run of a job on a queue with strict accounting: one document of the job, or one of
// its banners, as one run of the filter prints it. The scheduler runs the filter once for each of
// them, and again for each when the job is restarted, always with the same job id; so a strict
// queue's report tells the service which run it asks about, and the service decides each run on its
// own bytes. Each field bears the name of its key in the job document, after the twelve members of
// the job record.
struct sCupsRun {
  // Names the run: made at random when the run begins, the same in every report of the run. A
  // report with an id the service has decided already repeats one whose answer was lost.
  std::string RunId;
  // What the run prints, as the scheduler tells the filter (CUPS_FILETYPE): "document", or
  // "job-sheet" for a banner.
  std::string FileType;
  // The how-many-th report of the run this is: 1, then 2 and on for each repeat after a report
  // that got no answer.
  int Attempt = 0;
};

}  // namespace AgentUnix
