#pragma once

#include <string>

namespace ZrkTest {

// The bytes as one gzip member, as a service that compresses its answers would send them.
std::string Gzip(const std::string& bytes);

}  // namespace ZrkTest
