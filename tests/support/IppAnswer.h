#pragma once

#include <cups/ipp.h>

#include <string>

namespace ZrkTest {

// A scheduler's whole answer to any request, HTTP head and IPP message, with the status given:
// what a stand-in for the scheduler on its socket replies (RawService::Reply).
std::string IppAnswerBytes(ipp_status_t status);

}  // namespace ZrkTest
