// Any bytes as a picture: the first byte picks an exchange format or raw
// pixels (whose encoding and size the next five bytes give), the rest go
// through decoding, EXIF orientation and the resolution rule. A decoded
// picture's samples match its size and layout, and a resolution is finite
// and positive; a failure is one of the decoders' messages. The fuzzer's
// malloc limit catches a decoder allocating before the size check.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orvel-library/visualize/image/raster.h"

using namespace orvel::library;

namespace {

RasterFormat format_of(const uint8_t*& data, size_t& size) {
  uint8_t pick = data[0];
  ++data, --size;
  if (pick % 5 < 4) return RasterFormat::of(static_cast<ExchangeFormat>(pick % 5));
  PixelFormat p;
  if (size >= 5) {
    p.encoding = static_cast<PixelEncoding>(data[0] % 4);
    p.width = uint32_t{data[1]} << 8 | data[2];
    p.height = uint32_t{data[3]} << 8 | data[4];
    data += 5, size -= 5;
  }
  return RasterFormat::of(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  RasterFormat format = format_of(data, size);
  Rc<ByteSource> bytes = byte_vector(std::vector<uint8_t>(data, data + size));
  RasterResult r = decode_raster_image(bytes, format, {});
  if (!r) {
    if (r.error().view().empty()) std::abort();
    return 0;
  }
  const DecodedRaster& px = *(*r)->pixels;
  size_t expected = size_t{px.width} * px.height * DecodedRaster::channels(px.layout) *
                    DecodedRaster::bytes_per_sample(px.layout);
  if (px.width == 0 || px.height == 0 || px.samples.size() != expected) std::abort();
  if (auto dpi = (*r)->dpi; dpi && (!std::isfinite(*dpi) || *dpi <= 0)) std::abort();
  return 0;
}
