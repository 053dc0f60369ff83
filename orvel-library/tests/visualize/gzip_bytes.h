// gzip_bytes: packs bytes as a gzip member, for tests and fuzzers that feed
// compressed SVG pictures to the loader.
//
// The level is the caller's: the fuzzer wants speed, the tests the smallest
// file (a 100 MB bomb must pack small). Failures cannot happen for an
// in-memory stream with a deflateBound-sized buffer, so none is reported.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace orvel::library::testing {

inline std::string gzip_bytes(std::string_view bytes, int level) {
  z_stream z{};
  // 16 + MAX_WBITS asks zlib for the gzip wrapper instead of the zlib one.
  deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace orvel::library::testing
