// GCC 12 with ThreadSanitizer at -O1 takes the alternatives of a decoded
// result moved out of the cache for uninitialized; the warning points into
// the variant's move, so it can only be silenced for the whole file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "orvel-library/visualize/image/raster.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "decoders.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

using namespace image_detail;

// The order matters: reserve gets the address range, the huge-page advice is given before resize
// touches the pages, and resize then fills them within the reserved capacity, so the buffer does
// not move after the advice.
uint8_t* image_detail::allocate_samples(std::vector<uint8_t>& samples, size_t n) {
  constexpr size_t kHugePage = size_t{2} << 20;
  try {
    // One byte is reserved for n = 0, so data() is not null there and a null return means that
    // memory ran out.
    samples.reserve(n ? n : 1);
    if (n >= 4 * kHugePage) {
      // Only whole aligned huge pages inside the buffer can be backed so.
      const auto begin = reinterpret_cast<uintptr_t>(samples.data());
      // Rounds the start up and the end down to 2 MiB. A 9 MiB buffer starting at 3 MiB ends at 12
      // MiB, so the range advised is 4 to 12 MiB.
      const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
      const uintptr_t last = (begin + n) & ~(kHugePage - 1);
      if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    samples.resize(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return samples.data();
}

void hash_image_decode_key(const RasterFormat& format, Hasher& h) {
  // The kind goes first, so the two branches, which write different fields, cannot produce the
  // same sequence.
  h.write_u8(static_cast<uint8_t>(format.kind));
  if (format.kind == RasterFormat::Kind::Exchange) {
    h.write_u8(static_cast<uint8_t>(format.exchange));
  } else {
    h.write_u8(static_cast<uint8_t>(format.pixel.encoding));
    h.write_u32(format.pixel.width);
    h.write_u32(format.pixel.height);
  }
}

namespace {

// What a raster's decoding depends on, as written into the keys of the
// decoded-raster cache and of a raster's identity: the input's content
// hash, the format, and the imposed profile's presence and content hash.
void hash_raster_input(const ByteSource& data, const RasterFormat& format, const ByteSource* icc,
                       Hasher& h) {
  h.write_hash(bytes_hash(data));
  hash_image_decode_key(format, h);
  // The flag tells whether a profile hash follows, which keeps input without a profile apart from
  // input with one.
  h.write_bool(icc != nullptr);
  if (icc) h.write_hash(bytes_hash(*icc));
}

}  // namespace

void hash_raster_identity(const RasterImage& raster, Hasher& h) {
  hash_raster_input(*raster.data, raster.format, raster.icc.get(), h);
}

namespace {

// Raw samples need no decoder: once the size checks pass they are copied into a raster whose
// layout follows the encoding. The input handle is stored as well, because hash_raster_identity
// reads it.
RasterResult decode_pixels(const Rc<ByteSource>& data, const PixelFormat& pf, const Rc<ByteSource>& icc) {
  if (pf.width == 0 || pf.height == 0) return support::err(Str("zero-sized images are not allowed"));
  uint32_t count = 0, bytes = 0;
  // Both products are checked in 32 bits: 65536 by 65536 is 2^32 and is refused here instead of
  // wrapping to 0 and matching empty data.
  if (__builtin_mul_overflow(pf.width, pf.height, &count) ||
      __builtin_mul_overflow(count, pixel_encoding_channels(pf.encoding), &bytes))
    return support::err(Str("pixel dimensions are too large"));
  std::span<const uint8_t> view = data->bytes();
  if (view.size() != bytes) return support::err(Str("pixel dimensions and pixel data do not match"));
  auto pixels = make_rc<DecodedRaster>();
  pixels->width = pf.width;
  pixels->height = pf.height;
  switch (pf.encoding) {
    case PixelEncoding::Rgb8: pixels->layout = DecodedRaster::Layout::Rgb8; break;
    case PixelEncoding::Rgba8: pixels->layout = DecodedRaster::Layout::Rgba8; break;
    case PixelEncoding::Luma8: pixels->layout = DecodedRaster::Layout::Gray8; break;
    case PixelEncoding::Lumaa8: pixels->layout = DecodedRaster::Layout::GrayAlpha8; break;
  }
  pixels->samples.assign(view.begin(), view.end());
  auto raster = make_rc<RasterImage>();
  raster->data = data;
  raster->format = RasterFormat::of(pf);
  raster->pixels = std::move(pixels);
  raster->icc = icc;
  return raster;
}

DecodeResult run_decoder(ExchangeFormat f, std::span<const uint8_t> data) {
  switch (f) {
    case ExchangeFormat::Png: return decode_png(data);
    case ExchangeFormat::Jpg: return decode_jpeg(data);
    case ExchangeFormat::Gif: return decode_gif(data);
    case ExchangeFormat::Webp: return decode_webp(data);
  }
  // Reached when f holds none of the values listed above.
  return support::err(DecodeError{false, "unknown format"});
}

bool is_tiff(std::span<const uint8_t> d) {
  // The length test comes first because memcmp reads four bytes. The two marks are the
  // little-endian and big-endian TIFF headers, with 42 (the "*") in either byte order.
  return d.size() >= 4 && (std::memcmp(d.data(), "II*\0", 4) == 0 || std::memcmp(d.data(), "MM\0*", 4) == 0);
}

}  // namespace

RasterResult decode_raster_image(const Rc<ByteSource>& data, const RasterFormat& format, const Rc<ByteSource>& icc) {
  if (format.kind == RasterFormat::Kind::Pixel) return decode_pixels(data, format.pixel, icc);
  std::span<const uint8_t> view = data->bytes();
  DecodeResult decoded = run_decoder(format.exchange, view);
  if (!decoded.ok()) {
    if (decoded.error().too_large) return support::err(Str("file is too large"));
    return support::err(Str("failed to decode image (" + decoded.error().message + ")"));
  }
  Decoded& d = decoded.value();
  auto raster = make_rc<RasterImage>();
  raster->data = data;
  raster->format = format;
  raster->icc = icc;
  // An imposed profile wins; the embedded one is taken only when none was passed in.
  if (!icc && !d.icc.empty()) raster->icc = byte_vector(std::move(d.icc));
  ExifFacts exif;
  if (!d.exif.empty())
    exif = read_exif(d.exif);
  else if (is_tiff(view))
    exif = read_exif(view);
  raster->exif_orientation = exif.orientation;
  // The stored pixels are already turned, while exif_orientation still records the tag, so code
  // that reads the raster must not turn them a second time.
  raster->pixels = exif.orientation ? apply_orientation(std::move(d.pixels), *exif.orientation) : std::move(d.pixels);
  raster->dpi = raster_resolution(view, exif);
  return raster;
}

RasterResult decode_raster_cached(const Rc<ByteSource>& data, const RasterFormat& format, const Rc<ByteSource>& icc) {
  static utils::MemoCache<RasterResult> cache("decode_raster");
  // The key covers the arguments decode_raster_image reads. A new input that changes the result
  // has to go into hash_raster_input too, or two different results would share an entry.
  Hash128 key = utils::hash128([&](Hasher& h) { hash_raster_input(*data, format, icc.get(), h); });
  return utils::memoized(cache, key, [&] { return decode_raster_image(data, format, icc); });
}

}  // namespace orvel::library
