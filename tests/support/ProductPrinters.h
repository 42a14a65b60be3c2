/*
 * Turns the product's enum values into readable text for failure messages. Each PrintTo asks the
 * ValueName overload for its enum for a string and passes it, with the value, to PrintNamed, which
 * writes the name or falls back on the number. There is no shared state, and everything is inline
 * or a template, so several sources of one program can include it. A source that compares these
 * enums needs this header included, or GoogleTest does not find the printers there.
 */
#pragma once

#include <ostream>

#include "posix/Connection.h"
#include "posix/ReadFile.h"

#include "common/AnswerFault.h"
#include "common/AnswerReader.h"
#include "common/IPC.h"
#include "common/ServiceExchange.h"
#include "filter/IntakeErrors.h"

// How a failed expectation shows the product's enums that tests compare: by the names of their
// values ("Progress::Failed"), not as the bytes of an object. GoogleTest finds a PrintTo beside the
// enum's type, so these live in the product's namespaces; each ValueName switch names every value, so the
// compiler tells of a value added without its name.
namespace AgentUnix {

// The name, or the number of a value that has none.
template <typename Enum>
void PrintNamed(const char* name, Enum value, std::ostream* out) {
  // A null name is the sign that no case matched. A value of 9 without an enumerator is written as
  // "(value 9)"; the cast is needed because a scoped enum does not convert to int by itself.
  if (name != nullptr) {
    *out << name;
  } else {
    *out << "(value " << static_cast<int>(value) << ")";
  }
}

}  // namespace AgentUnix

namespace AgentUnix::IPC {

// The result is a string literal or null, so the caller never frees it and may keep the pointer.
inline const char* ValueName(AnswerReader::Progress progress) {
  switch (progress) {
    case AnswerReader::Progress::More:
      return "Progress::More";
    case AnswerReader::Progress::Done:
      return "Progress::Done";
    case AnswerReader::Progress::Failed:
      return "Progress::Failed";
  }
  // Reached by a number cast to the enum that matches no case. Running off the end of the function
  // instead would be undefined behaviour.
  return nullptr;
}
// PrintNamed is found in the enclosing AgentUnix namespace, so it has to be declared above this
// point; the argument's type picks the ValueName overload.
inline void PrintTo(AnswerReader::Progress progress, std::ostream* out) {
  PrintNamed(ValueName(progress), progress, out);
}

// The texts are paired with the cases by hand. The compiler can tell of a missing case but not of
// a wrong text, so a renamed value needs its string changed too.
inline const char* ValueName(AnswerFault fault) {
  switch (fault) {
    case AnswerFault::None:
      return "AnswerFault::None";
    case AnswerFault::LineBound:
      return "AnswerFault::LineBound";
    case AnswerFault::HeadBound:
      return "AnswerFault::HeadBound";
    case AnswerFault::HeaderLinesBound:
      return "AnswerFault::HeaderLinesBound";
    case AnswerFault::SizeBound:
      return "AnswerFault::SizeBound";
    case AnswerFault::NoHeaderLine:
      return "AnswerFault::NoHeaderLine";
    case AnswerFault::LengthNotANumber:
      return "AnswerFault::LengthNotANumber";
    case AnswerFault::LengthsDiffer:
      return "AnswerFault::LengthsDiffer";
  }
  return nullptr;
}
inline void PrintTo(AnswerFault fault, std::ostream* out) { PrintNamed(ValueName(fault), fault, out); }

// The text keeps the outer type's name because several enums here are called Kind: BeyondBounds
// and NoAnswer exist in KnownJobAnswer as well, and "Kind::NoAnswer" alone would not tell which
// was compared.
inline const char* ValueName(ExchangeResult::Kind kind) {
  switch (kind) {
    case ExchangeResult::Kind::Answered:
      return "ExchangeResult::Kind::Answered";
    case ExchangeResult::Kind::BeyondBounds:
      return "ExchangeResult::Kind::BeyondBounds";
    case ExchangeResult::Kind::NoAnswer:
      return "ExchangeResult::Kind::NoAnswer";
  }
  return nullptr;
}
inline void PrintTo(ExchangeResult::Kind kind, std::ostream* out) { PrintNamed(ValueName(kind), kind, out); }

inline const char* ValueName(KnownJobAnswer::Kind kind) {
  switch (kind) {
    case KnownJobAnswer::Kind::Known:
      return "KnownJobAnswer::Kind::Known";
    case KnownJobAnswer::Kind::NotKnown:
      return "KnownJobAnswer::Kind::NotKnown";
    case KnownJobAnswer::Kind::BeyondBounds:
      return "KnownJobAnswer::Kind::BeyondBounds";
    case KnownJobAnswer::Kind::NoAnswer:
      return "KnownJobAnswer::Kind::NoAnswer";
  }
  return nullptr;
}
inline void PrintTo(KnownJobAnswer::Kind kind, std::ostream* out) { PrintNamed(ValueName(kind), kind, out); }

// The outer type is left out here: HoldBack shows as "Decision::HoldBack", without JobReportAnswer
// in front.
inline const char* ValueName(JobReportAnswer::Decision decision) {
  switch (decision) {
    case JobReportAnswer::Decision::GoOn:
      return "Decision::GoOn";
    case JobReportAnswer::Decision::HoldBack:
      return "Decision::HoldBack";
    case JobReportAnswer::Decision::Unreadable:
      return "Decision::Unreadable";
    case JobReportAnswer::Decision::NoAnswer:
      return "Decision::NoAnswer";
  }
  return nullptr;
}
inline void PrintTo(JobReportAnswer::Decision decision, std::ostream* out) {
  PrintNamed(ValueName(decision), decision, out);
}

}  // namespace AgentUnix::IPC

namespace AgentUnix {

// This pair stands in AgentUnix and not in IPC because lookup for an enum nested in a class goes
// to the namespace around that class. Placed in IPC, the printer would not be found for
// InputFileError::Kind.
inline const char* ValueName(InputFileError::Kind kind) {
  switch (kind) {
    case InputFileError::Kind::CannotOpen:
      return "InputFileError::Kind::CannotOpen";
    case InputFileError::Kind::NoLength:
      return "InputFileError::Kind::NoLength";
    case InputFileError::Kind::ReadFailed:
      return "InputFileError::Kind::ReadFailed";
  }
  return nullptr;
}
inline void PrintTo(InputFileError::Kind kind, std::ostream* out) { PrintNamed(ValueName(kind), kind, out); }

}  // namespace AgentUnix

namespace AgentUnix::Posix {

// Other is an enumerator with a name of its own, so it prints as "ConnectOutcome::Other"; the
// numeric form is left for values outside the enum.
inline const char* ValueName(ConnectOutcome outcome) {
  switch (outcome) {
    case ConnectOutcome::Connected:
      return "ConnectOutcome::Connected";
    case ConnectOutcome::Refused:
      return "ConnectOutcome::Refused";
    case ConnectOutcome::NoSocket:
      return "ConnectOutcome::NoSocket";
    case ConnectOutcome::NoRoute:
      return "ConnectOutcome::NoRoute";
    case ConnectOutcome::TimedOut:
      return "ConnectOutcome::TimedOut";
    case ConnectOutcome::Other:
      return "ConnectOutcome::Other";
  }
  return nullptr;
}
inline void PrintTo(ConnectOutcome outcome, std::ostream* out) { PrintNamed(ValueName(outcome), outcome, out); }

// None is named like the failures, so an expectation that wanted a failure and got none shows
// "Failure::None" rather than an empty text.
inline const char* ValueName(FileText::Failure failure) {
  switch (failure) {
    case FileText::Failure::None:
      return "Failure::None";
    case FileText::Failure::CannotOpen:
      return "Failure::CannotOpen";
    case FileText::Failure::CannotRead:
      return "Failure::CannotRead";
  }
  return nullptr;
}
inline void PrintTo(FileText::Failure failure, std::ostream* out) { PrintNamed(ValueName(failure), failure, out); }

}  // namespace AgentUnix::Posix
