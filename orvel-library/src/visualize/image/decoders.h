// The raster decoders behind one interface: each reads a whole file into
// decoded samples, the embedded colour profile and the EXIF block, or
// fails with its own message. libpng and libjpeg report errors by
// longjmp, so each drives its library from a C-style function that holds
// no object with a destructor across the jump; the results cross into C++
// containers only after the library is done.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvel-library/visualize/image/image.h"
#include "support/result.h"

namespace orvel::library::image_detail {

// Room for `n` decoded samples in `samples`, zeroed; null when memory runs
// out. A buffer of many megabytes asks for huge pages, since a 4000 x 3000
// picture would otherwise fault in 9,000 small pages on its first write.
uint8_t* allocate_samples(std::vector<uint8_t>& samples, size_t n);

// The decoders' allocation limit: a picture that needs more fails with
// "file is too large" before its samples are allocated.
inline constexpr uint64_t kDecodeLimit = 512ull * 1024 * 1024;
// The GIF reader's own limit on its screen (four bytes per pixel).
inline constexpr uint64_t kGifScreenLimit = 50'000'000;

struct Decoded {
  Rc<DecodedRaster> pixels;
  std::vector<uint8_t> icc;
  std::vector<uint8_t> exif;  // a TIFF block, empty when the file has none
};

struct DecodeError {
  bool too_large = false;
  std::string message;  // the library's words
};

using DecodeResult = support::Result<Decoded, DecodeError>;

DecodeResult decode_png(std::span<const uint8_t> data);
DecodeResult decode_jpeg(std::span<const uint8_t> data);
DecodeResult decode_gif(std::span<const uint8_t> data);
DecodeResult decode_webp(std::span<const uint8_t> data);

// What the primary image's IFD says; every part absent when unreadable.
struct ExifFacts {
  std::optional<uint32_t> orientation;
  std::optional<double> x_resolution, y_resolution;
};
// Reads a TIFF block (an "Exif\0\0" prefix is skipped), bounds-checked.
ExifFacts read_exif(std::span<const uint8_t> tiff);

// Applies an EXIF orientation (1 to 8; others change nothing).
Rc<DecodedRaster> apply_orientation(Rc<DecodedRaster> pixels, uint32_t orientation);

// The resolution in dpi from EXIF, else a JFIF header, else a PNG pHYs
// chunk before the first IDAT; none unless finite and above zero.
std::optional<double> raster_resolution(std::span<const uint8_t> data, const ExifFacts& exif);

}  // namespace orvel::library::image_detail
