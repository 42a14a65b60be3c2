// PDF detection over arbitrary job data split into chunks, against a plain search for the marker
// in the window: the first 5000 bytes of the first chunk.
//   Input: 2 bytes (big-endian) a count of filler bytes put before the data of the first chunk
//   (modulo 6001, so short inputs reach the window's end), 1 byte the filler, 1 byte the number
//   of chunks (modulo 4, plus 1), then 2 bytes (big-endian) for the length of each chunk but
//   the last (modulo what is left, plus 1); the last chunk takes the rest. An input too short
//   for its header is one chunk of its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"

#include "filter/InputProcessor.h"
#include "filter/MultiPartBuffer.h"

namespace {

using AgentUnix::Chunk;
using AgentUnix::MultiPartBuffer;

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Left() const { return size_ - offset_; }
  std::uint8_t Byte() { return data_[offset_++]; }
  std::size_t Number() {
    const std::size_t high = Byte();
    return high << 8 | Byte();
  }
  Chunk Bytes(std::size_t count) {
    Chunk bytes(data_ + offset_, data_ + offset_ + count);
    offset_ += count;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

MultiPartBuffer Split(const std::uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  MultiPartBuffer buffer;
  if (size < 4) {
    buffer.Parts.push_back(input.Bytes(size));
    buffer.TotalSize = size;
    return buffer;
  }
  const std::size_t fillerCount = input.Number() % 6001;
  const auto filler = static_cast<char>(input.Byte());
  const std::size_t chunks = input.Byte() % 4 + 1;
  for (std::size_t chunk = 1; chunk < chunks && input.Left() >= 2; ++chunk) {
    const std::size_t number = input.Number();
    const std::size_t length = number % (input.Left() + 1);
    buffer.Parts.push_back(input.Bytes(length));
  }
  buffer.Parts.push_back(input.Bytes(input.Left()));
  Chunk& first = buffer.Parts.front();
  first.insert(first.begin(), fillerCount, filler);
  for (const Chunk& part : buffer.Parts) {
    buffer.TotalSize += part.size();
  }
  return buffer;
}

// The window's size is written out here, not taken from the product's constant, so that a change
// of either shows.
constexpr std::size_t windowSize = 5000;

bool MarkerInWindow(const MultiPartBuffer& buffer) {
  const Chunk& first = buffer.Parts.front();
  const std::string_view window(first.data(), std::min(first.size(), windowSize));
  return window.find("%PDF-") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MultiPartBuffer buffer = Split(data, size);
  const bool expected = MarkerInWindow(buffer);
  ZrkFuzz::Check(AgentUnix::IsPdf(&buffer) == expected, "IsPdf agrees with a plain search of the window", [&] {
    return "expected " + std::string(expected ? "true" : "false") + ", first chunk of " +
           std::to_string(buffer.Parts.front().size()) + " bytes in " + std::to_string(buffer.Parts.size()) + " chunks";
  });
  return 0;
}
