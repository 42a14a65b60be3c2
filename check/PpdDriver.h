#pragma once

#include <string>

// What a queue's PPD does with the queue's jobs, by its *cupsFilter2 and *cupsFilter lines that
// name zrk-filter.
namespace AgentUnix::PpdDriver {

enum class Kind {
  Current,        // the shipped driver: the PDF of CUPS's PDF processing goes through zrk-filter
  Older,          // a driver of before: the PDF as it was sent goes through zrk-filter
  OtherLine,      // zrk-filter by a line of no shipped driver
  WithoutFilter,  // no line names zrk-filter: the queue's jobs are not reported
};

struct Driver {
  Kind kind = Kind::WithoutFilter;
  bool rawJobsToo = false;  // raw jobs go through zrk-filter as well (the raw-jobs model)
  std::string otherLine;    // for OtherLine, the first such line
};

Driver FromPpd(const std::string& ppd);

}  // namespace AgentUnix::PpdDriver
