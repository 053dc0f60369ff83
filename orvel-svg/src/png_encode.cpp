/*
 * Encodes decoded raster samples as a PNG in memory with libpng's simplified API. Samples of 16
 * bits are first narrowed to 8, then libpng runs twice: once to learn the size, once to write.
 */
#include <png.h>

#include "orvel-svg/image.h"
#include "support/expect.h"

namespace orvel::svg {

namespace {

using Layout = library::DecodedRaster::Layout;

// Both depths of a layout share a format, since the samples are 8-bit by the time libpng reads
// them.
png_uint_32 png_format(Layout l) {
  switch (l) {
    case Layout::Gray8:
    case Layout::Gray16: return PNG_FORMAT_GRAY;
    case Layout::GrayAlpha8:
    case Layout::GrayAlpha16: return PNG_FORMAT_GA;
    case Layout::Rgb8:
    case Layout::Rgb16: return PNG_FORMAT_RGB;
    case Layout::Rgba8:
    case Layout::Rgba16: return PNG_FORMAT_RGBA;
  }
  return PNG_FORMAT_RGB;
}

}  // namespace

std::vector<uint8_t> encode_png(const library::DecodedRaster& raster) {
  const uint32_t channels = library::DecodedRaster::channels(raster.layout);
  const uint32_t depth = library::DecodedRaster::bytes_per_sample(raster.layout);
  // Counts samples, not bytes. Widening first keeps the product out of 32 bits, which 70000 by
  // 70000 pixels would overflow.
  const size_t count = size_t{raster.width} * raster.height * channels;
  support::expect(raster.width > 0 && raster.height > 0 && raster.samples.size() >= count * depth,
                  "decoded samples that fill the raster");
  // Raw pixels are 8-bit; a 16-bit raster keeps its high bytes (stored
  // first), since the simplified writer treats 16-bit samples as linear.
  std::vector<uint8_t> narrowed;
  const uint8_t* samples = raster.samples.data();
  if (depth == 2) {
    narrowed.resize(count);
    // Sample i occupies bytes 2i and 2i + 1, so the pair 0x12 0x34 becomes 0x12.
    for (size_t i = 0; i < count; ++i) narrowed[i] = raster.samples[2 * i];
    samples = narrowed.data();
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = raster.width;
  image.height = raster.height;
  image.format = png_format(raster.layout);
  png_alloc_size_t size = 0;
  // With no output buffer libpng only reports the size needed. The row stride of 0 means rows
  // follow each other without padding.
  bool sized = png_image_write_get_memory_size(image, size, 0, samples, 0, nullptr);
  support::expect(sized, "a decoded image that encodes as PNG");
  std::vector<uint8_t> out(size);
  bool written = png_image_write_to_memory(&image, out.data(), &size, 0, samples, 0, nullptr);
  support::expect(written, "a decoded image that encodes as PNG");
  out.resize(size);
  png_image_free(&image);
  return out;
}

}  // namespace orvel::svg
