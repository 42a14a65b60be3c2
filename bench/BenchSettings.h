#pragma once

#include <cstdlib>

// A benchmark's setting from its environment (runs, sizes), so that one command measures more or
// less without a rebuild; otherwise when it is not set.
inline long Setting(const char* name, long otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atol(value) : otherwise;
}
