#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "filter/ChunkAllocator.h"

namespace AgentUnix {

using Chunk = std::vector<char, ChunkAllocator<char>>;

// The whole job data in memory: the concatenation of the chunks in list order. Filled once by
// the intake, then only read. Data already read is never moved while the input grows.
struct MultiPartBuffer {
  std::uint64_t TotalSize = 0;  // the sum of the chunk lengths
  std::list<Chunk> Parts;
};

}  // namespace AgentUnix
