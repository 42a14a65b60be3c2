#pragma once

#include <string>

// The service's answer to the job report, in the one form the filter decides on, and how an answer
// that came within the bounds is read for it.
namespace AgentUnix::IPC {

struct JobReportAnswer {
  enum class Decision {
    GoOn,        // status 200 with "Cancel" false
    HoldBack,    // status 200 with "Cancel" true, or any other status
    Unreadable,  // a status-200 answer without a readable "Cancel", one beyond the bounds, or one whose
                 // head cannot be read
    NoAnswer,    // none came
  };
  Decision decision = Decision::NoAnswer;
  std::string failure;  // for Unreadable and NoAnswer: what went wrong, in the administrator's words

  // An answer that cannot be read holds the job back as a hold-back does; only a readable "go on"
  // and no answer at all let it go on.
  bool HoldsJobBack() const { return decision == Decision::HoldBack || decision == Decision::Unreadable; }
};

// The answer of the status and body that came within the bounds: every status other than 200
// holds the job back, and so does a status-200 body unless its top-level member "Cancel" reads as
// false. Logs the status, and for status 200 the body and any reading failure; a body that cannot
// be read is Unreadable, its failure naming the reader's complaint.
JobReportAnswer ReadJobReportAnswer(int status, const std::string& body);

}  // namespace AgentUnix::IPC
