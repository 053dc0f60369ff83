// Raster pictures: a 4000 x 3000 baseline JPEG and the same picture as an
// RGB PNG decoded from their bytes, a decode found in the process-wide
// cache, format detection that reads the whole 2 KiB it may look at, and
// an image record found in its cache. The files are encoded here, once per
// process, so none is kept in the repository.
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvel-library/visualize/image/detect.h"
#include "orvel-library/visualize/image/load.h"
#include "orvel-library/visualize/image/raster.h"

using namespace orvel::library;

namespace {

// A photo-like picture: smooth ramps with a little deterministic noise.
std::vector<uint8_t> picture(uint32_t w, uint32_t h) {
  // The width is widened to size_t before multiplying, so the product is not computed in 32 bits.
  // The large picture takes 4000 * 3000 * 3 = 36,000,000 bytes.
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  uint32_t seed = 12345;
  size_t i = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // A linear congruential step that relies on unsigned wraparound. With the fixed seed, each
      // run and both file formats get the same pixels.
      seed = seed * 1664525u + 1013904223u;
      // The top three bits give 0 to 7, so the noise lies between -4 and 3.
      const int noise = static_cast<int>(seed >> 29) - 4;
      // Red climbs with x, from 0 at the left edge to 3999 * 255 / 4000 = 254 at the right. The
      // clamp matters at the edges: at x = 0 a noise of -4 would otherwise wrap to 252, a bright
      // dot in a dark column.
      rgb[i++] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>(x * 255 / w) + noise, 0, 255));
      rgb[i++] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>(y * 255 / h) + noise, 0, 255));
      // Blue follows the diagonal. For the large picture the ramp runs from 64 to 190, so with
      // noise it stays between 60 and 193.
      rgb[i++] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>((x + y) * 127 / (w + h)) + 64 + noise, 0, 255));
    }
  return rgb;
}

std::vector<uint8_t> encode_jpeg(const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager has to be in place before the compressor is created, since creation can
  // already report errors through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null pointer and size zero, libjpeg allocates the output buffer itself and enlarges it
  // as needed. Pointer and size are final only after jpeg_finish_compress.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input color space, so that is set first. They also reset the
  // quality tables, so the quality is set afterwards.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < h) {
    // The library's row type is not const, though compression only reads the row.
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    JSAMPROW row = const_cast<uint8_t*>(rgb.data() + size_t{c.next_scanline} * w * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The bytes are copied out before the buffer is released. libjpeg obtained it with malloc, hence
  // free and not delete.
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// libpng calls this repeatedly with pieces of the file; the io pointer is the vector registered in
// encode_png, and each piece goes at its end.
void png_append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// Written at zlib's fastest level so the fixture is quick to make; the
// reading side does the same work per byte at any level.
std::vector<uint8_t> encode_png(const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h) {
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point. The structures are then released and
  // the caller gets an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &bytes, png_append, nullptr);
  png_set_compression_level(png, 1);
  // Eight bits per channel, three channels and no interlacing: a row is exactly w * 3 bytes, which
  // is the stride used when the rows are written below.
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < h; ++y) png_write_row(png, rgb.data() + size_t{y} * w * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

constexpr uint32_t kWidth = 4000, kHeight = 3000;

// Built on first use and then shared, so the JPEG and the PNG benchmark encode the same picture
// without computing it twice.
const std::vector<uint8_t>& big_picture() {
  static const std::vector<uint8_t> rgb = picture(kWidth, kHeight);
  return rgb;
}

void decode_big(benchmark::State& state, ExchangeFormat format) {
  const std::vector<uint8_t> file = format == ExchangeFormat::Jpg ? encode_jpeg(big_picture(), kWidth, kHeight)
                                                                   : encode_png(big_picture(), kWidth, kHeight);
  const Rc<ByteSource> data = byte_vector(file);
  auto once = decode_raster_image(data, RasterFormat::of(format), {});
  // One decode ahead of the timing confirms size and layout, so the loop cannot measure a decoder
  // that gives up early or returns another pixel format.
  if (!once || (*once)->pixels->width != kWidth || (*once)->pixels->height != kHeight ||
      (*once)->pixels->layout != DecodedRaster::Layout::Rgb8) {
    // A decode that succeeded with the wrong shape has no error to show, so the message depends on
    // which of the two happened.
    state.SkipWithError(once ? "wrong size or layout" : once.error().view().data());
    // SkipWithError only marks the run as failed; the function has to leave by itself.
    return;
  }
  for (auto _ : state) {
    auto r = decode_raster_image(data, RasterFormat::of(format), {});
    benchmark::DoNotOptimize(r);
  }
  // The rate counts bytes of the encoded file, not of the pixels. JPEG and PNG files differ in
  // size for the same picture, so compare the two by time.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_DecodeJpeg4000x3000(benchmark::State& state) { decode_big(state, ExchangeFormat::Jpg); }
BENCHMARK(BM_DecodeJpeg4000x3000)->Unit(benchmark::kMillisecond);

void BM_DecodePngRgb4000x3000(benchmark::State& state) { decode_big(state, ExchangeFormat::Png); }
BENCHMARK(BM_DecodePngRgb4000x3000)->Unit(benchmark::kMillisecond);

// The static keeps one source for the whole process, so all cache benchmarks ask for the same
// data.
Rc<ByteSource> small_png() {
  static const Rc<ByteSource> data = byte_vector(encode_png(picture(64, 48), 64, 48));
  return data;
}

void BM_DecodeRasterMemoHit(benchmark::State& state) {
  const Rc<ByteSource> data = small_png();
  const RasterFormat format = RasterFormat::of(ExchangeFormat::Png);
  auto first = decode_raster_cached(data, format, {});
  auto again = decode_raster_cached(data, format, {});
  // Equal pointers, not merely equal pixels, show that the second request returned the stored
  // raster.
  if (!first || !again || first->get() != again->get()) state.SkipWithError("not served from the cache");
  for (auto _ : state) {
    auto r = decode_raster_cached(data, format, {});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecodeRasterMemoHit);

// No signature, no SVG namespace and no PDF marker: both searches read
// all 2,048 bytes.
void BM_DetectFormatOver2KiB(benchmark::State& state) {
  std::string text;
  while (text.size() < 2048) text += "<p>The salt road ran west along the coast. </p>\n";
  // The loop above stops at the first line that reaches the limit; this cuts the text to exactly
  // 2,048 bytes.
  text.resize(2048);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  std::vector<uint8_t> svg = bytes;
  const std::string_view ns = "http://www.w3.org/2000/svg";
  // The namespace replaces the last 26 bytes, offsets 2022 to 2047. It is found only if the search
  // reads right to the end, which the check below uses as proof.
  std::copy(ns.begin(), ns.end(), svg.end() - static_cast<ptrdiff_t>(ns.size()));
  if (image_format_from_data(bytes) || image_format_from_data(svg) != ImageFormat::of(VectorFormat::Svg))
    state.SkipWithError("wrong answer");
  for (auto _ : state) {
    // Letting the pointer escape in each round keeps the compiler from reusing an earlier answer
    // for bytes it could see are unchanged.
    benchmark::DoNotOptimize(bytes.data());
    auto f = image_format_from_data(bytes);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_DetectFormatOver2KiB);

void BM_CreateImageCachedHit(benchmark::State& state) {
  auto raster = decode_raster_cached(small_png(), RasterFormat::of(ExchangeFormat::Png), {});
  if (!raster) {
    state.SkipWithError("decode failed");
    return;
  }
  // The same raster and the same alternative text go into each request, so the loop repeats the
  // request that the check has seen answered from the cache.
  const Rc<RasterImage> r = *raster;
  const std::optional<Str> alt = Str("A map of the coast");
  const Rc<Image> first = create_image_cached(r, alt, std::nullopt);
  if (create_image_cached(r, alt, std::nullopt).get() != first.get()) state.SkipWithError("not served from the cache");
  for (auto _ : state) {
    Rc<Image> image = create_image_cached(r, alt, std::nullopt);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_CreateImageCachedHit);

}  // namespace
