#pragma once

#include <string>

#include "common/CupsJob.h"

namespace ZrkTest {

// The texts of a job as CUPS passes them to the filter; the worked example's by default.
struct JobTexts {
  std::string jobId = "42";
  std::string user = "alice";
  std::string title = "Report";
  std::string copies = "1";
  std::string options = "media=A4";
  std::string printer = "Office";
};

// A job record built as the filter builds one, from those texts.
inline AgentUnix::sCupsJob RecordOf(const JobTexts& texts) {
  return AgentUnix::sCupsJob(texts.jobId, texts.user, texts.printer, texts.title, texts.options, texts.copies);
}

// The record of the service's worked example: "Q3/Q4 "final"", two copies, its backup's path.
inline AgentUnix::sCupsJob WorkedExampleRecord() {
  JobTexts texts;
  texts.title = "Q3/Q4 \"final\"";
  texts.copies = "2";
  texts.options = "media=A4 sides=two-sided-long-edge";
  AgentUnix::sCupsJob job = RecordOf(texts);
  job.CupsPdfPath = "/var/spool/cups/tmp/tmp-zrk-job-42";
  return job;
}

}  // namespace ZrkTest
