/*
 * Compresses a byte string with one zlib call into a buffer sized for the worst case beforehand,
 * so no output loop is needed.
 */
#include "Compression.h"

#include <zlib.h>

#include <stdexcept>

namespace ZrkTest {

std::string Gzip(const std::string& bytes) {
  z_stream stream{};
  // Window bits 15 and 16 more: a gzip header and trailer around the deflate data.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string compressed(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_out = static_cast<uInt>(compressed.size());
  const int result = deflate(&stream, Z_FINISH);
  // deflateBound gives an upper bound, so the unused tail is cut off; left in, zero bytes would
  // follow the gzip trailer.
  compressed.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return compressed;
}

}  // namespace ZrkTest
