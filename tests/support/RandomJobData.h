#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace ZrkTest {

// Random bytes with runs of zero bytes inside, so nothing on the way may treat the data as
// text. The same size always gives the same bytes.
inline std::string RandomJobData(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = (i % 4096 < 16) ? '\0' : static_cast<char>(random());
  }
  return data;
}

}  // namespace ZrkTest
