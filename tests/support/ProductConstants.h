#pragma once

#include <cstddef>

#include "common/Constants.h"
#include "filter/FilterConstants.h"

// The product's own constants where the tests need them, so that a test that only uses one
// (to ask for an answer, to place a chunk's boundary) never states it again. The tests of the
// service client and of the intake state the values themselves.
namespace ZrkTest {

// The paths of the agent service's requests that the filter and the notifier make.
using AgentUnix::Constants::billingExistsApi;
using AgentUnix::Constants::cupsChangeApi;
using AgentUnix::Constants::cupsJobApi;

// The size of the chunks the filter reads its standard input in.
inline constexpr std::size_t chunkSize = AgentUnix::Constants::stdinChunkSize;

}  // namespace ZrkTest
