#pragma once

#include <ctime>
#include <optional>
#include <string_view>

// A time value of cupsd.conf (MaxJobTime, and the scheduler's other time directives), read as the
// scheduler reads one: false, off, disabled or no (in any case) is 0; otherwise the value begins
// with a digit, is a number as C's strtod reads it in the C locale (a fraction, an exponent, hex
// digits after 0x), and may go on with one of the units w, d, h or m (either case), after which
// anything may follow; its seconds are kept in an int, without their fraction.
namespace AgentUnix::TimeValue {

// The seconds, or nothing for a value the scheduler refuses (which leaves its earlier one).
std::optional<std::time_t> Seconds(std::string_view value);

}  // namespace AgentUnix::TimeValue
