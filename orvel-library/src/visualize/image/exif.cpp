/*
 * Reads orientation and resolution out of a TIFF block, mirrors or turns decoded pixels to suit an
 * orientation, and settles on one dpi figure for a picture. The facts from read_exif feed the
 * other two entry points: the orientation as a plain number, the resolutions as the first choice
 * before the raw file's own headers are searched. Malformed metadata is not an error here; parsing
 * stops or skips an entry, and what was read before it stands.
 */
#include <cmath>
#include <cstring>

#include "decoders.h"

namespace orvel::library::image_detail {
namespace {

// A bounds-checked view of a TIFF block in its byte order.
class TiffReader {
 public:
  TiffReader(std::span<const uint8_t> d, bool little) : d_(d), little_(little) {}
  // Compares by subtraction, so offset + n is never formed and cannot wrap. u16 and u32 check
  // nothing themselves, so the range must be established before they are called.
  bool has(uint64_t offset, uint64_t n) const { return offset <= d_.size() && n <= d_.size() - offset; }
  uint16_t u16(uint64_t o) const {
    return little_ ? static_cast<uint16_t>(d_[o] | d_[o + 1] << 8) : static_cast<uint16_t>(d_[o] << 8 | d_[o + 1]);
  }
  // Bytes 01 02 03 04 read as 0x04030201 in little-endian order and as 0x01020304 in big-endian
  // order.
  uint32_t u32(uint64_t o) const {
    uint32_t a = u16(o), b = u16(o + 2);
    return little_ ? (b << 16 | a) : (a << 16 | b);
  }

 private:
  std::span<const uint8_t> d_;
  bool little_;
};

enum : uint16_t { kByte = 1, kShort = 3, kLong = 4, kRational = 5 };

}  // namespace

ExifFacts read_exif(std::span<const uint8_t> tiff) {
  ExifFacts facts;
  if (tiff.size() >= 6 && std::memcmp(tiff.data(), "Exif\0\0", 6) == 0) tiff = tiff.subspan(6);
  if (tiff.size() < 8) return facts;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    little = false;
  else
    return facts;
  TiffReader r(tiff, little);
  if (r.u16(2) != 42) return facts;
  uint64_t ifd = r.u32(4);
  if (!r.has(ifd, 2)) return facts;
  uint16_t count = r.u16(ifd);
  for (uint16_t i = 0; i < count; ++i) {
    // After the two-byte count come 12-byte entries: tag, type, value count, then the value or its
    // offset at e + 8. With ifd = 8, entry 1 starts at 8 + 2 + 12 = 22. A table cut short keeps
    // the entries already read.
    uint64_t e = ifd + 2 + 12ull * i;
    if (!r.has(e, 12)) break;
    uint16_t tag = r.u16(e), type = r.u16(e + 2);
    uint32_t n = r.u32(e + 4);
    if (n == 0) continue;
    if (tag == 274) {
      // Values of four bytes or fewer sit in the entry itself.
      if (type == kByte) facts.orientation = tiff[e + 8];
      // A short fills the first two of the four value bytes. Read as a u32 in big-endian order,
      // orientation 1 would come out as 65536.
      if (type == kShort) facts.orientation = r.u16(e + 8);
      if (type == kLong) facts.orientation = r.u32(e + 8);
    } else if ((tag == 282 || tag == 283) && type == kRational) {
      // Two u32 values do not fit in the entry, so it holds an offset, counted from the byte order
      // mark. That is why the "Exif" prefix has to be cut off first.
      uint64_t at = r.u32(e + 8);
      if (!r.has(at, 8)) continue;
      uint32_t num = r.u32(at), den = r.u32(at + 4);
      // n/0 is no resolution, not an infinite one.
      if (den == 0) continue;
      double v = static_cast<double>(num) / den;
      (tag == 282 ? facts.x_resolution : facts.y_resolution) = v;
    }
  }
  return facts;
}

namespace {

size_t pixel_bytes(const DecodedRaster& p) {
  return DecodedRaster::channels(p.layout) * DecodedRaster::bytes_per_sample(p.layout);
}

void swap_pixels(uint8_t* a, uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) std::swap(a[i], b[i]);
}

void mirror_x(DecodedRaster& p) {
  size_t px = pixel_bytes(p);
  for (uint32_t y = 0; y < p.height; ++y) {
    uint8_t* row = &p.samples[static_cast<size_t>(y) * p.width * px];
    // Stopping at half the width keeps pairs from being swapped back; with width 5, columns 0 and
    // 4 then 1 and 3 swap, and column 2 stays.
    for (uint32_t x = 0; x < p.width / 2; ++x) swap_pixels(row + x * px, row + (p.width - 1 - x) * px, px);
  }
}

void mirror_y(DecodedRaster& p) {
  size_t row = p.width * pixel_bytes(p);
  for (uint32_t y = 0; y < p.height / 2; ++y)
    swap_pixels(&p.samples[y * row], &p.samples[(p.height - 1 - y) * row], row);
}

// A quarter turn into a new buffer: clockwise, or counter-clockwise.
Rc<DecodedRaster> quarter_turn(const DecodedRaster& p, bool clockwise) {
  auto out = make_rc<DecodedRaster>();
  out->width = p.height;
  out->height = p.width;
  out->layout = p.layout;
  size_t px = pixel_bytes(p);
  out->samples.resize(p.samples.size());
  // In a 3 x 2 source, pixel (2, 0) moves to column 1, row 2 clockwise, or to column 0, row 0
  // counter-clockwise.
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      // Source (x, y) lands at column nx, row ny of the turned picture.
      uint32_t nx = clockwise ? p.height - 1 - y : y;
      uint32_t ny = clockwise ? x : p.width - 1 - x;
      std::memcpy(&out->samples[(static_cast<size_t>(ny) * out->width + nx) * px],
                  &p.samples[(static_cast<size_t>(y) * p.width + x) * px], px);
    }
  }
  return out;
}

}  // namespace

// Cases 5 and 7 mirror before they turn, and the order matters: turning first would make each
// produce the other's result. Case 3 is a half turn made of both mirrors. Cases 5 to 8 return a
// new raster with width and height exchanged.
Rc<DecodedRaster> apply_orientation(Rc<DecodedRaster> pixels, uint32_t orientation) {
  switch (orientation) {
    case 2: mirror_x(pixels.make_mut()); break;
    case 3:
      mirror_x(pixels.make_mut());
      mirror_y(pixels.make_mut());
      break;
    case 4: mirror_y(pixels.make_mut()); break;
    case 5:
      mirror_x(pixels.make_mut());
      return quarter_turn(*pixels, false);
    case 6: return quarter_turn(*pixels, true);
    case 7:
      mirror_x(pixels.make_mut());
      return quarter_turn(*pixels, true);
    case 8: return quarter_turn(*pixels, false);
    default: break;
  }
  return pixels;
}

namespace {

std::optional<double> jfif_resolution(std::span<const uint8_t> d) {
  static constexpr uint8_t kStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
  // kStart ends with the high byte of the segment length, so d[5] is the low byte. The 18 bytes
  // cover both densities, the last of which ends at d[17].
  if (d.size() < 18 || std::memcmp(d.data(), kStart, 5) != 0 || d[5] < 16) return std::nullopt;
  if (std::memcmp(d.data() + 6, "JFIF\0", 5) != 0 || d[11] != 1) return std::nullopt;
  double x = d[14] << 8 | d[15], y = d[16] << 8 | d[17];
  double density = std::max(x, y);
  // Unit 1 is dots per inch and 2 is dots per centimetre, so 118 becomes 299.72 dpi. Other units
  // give no physical size.
  if (d[13] == 1) return density;
  if (d[13] == 2) return density * 2.54;
  return std::nullopt;
}

uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The pHYs chunk before the first IDAT, read from the chunk headers alone.
std::optional<double> png_resolution(std::span<const uint8_t> d) {
  if (d.size() < 8 || std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return std::nullopt;
  uint64_t pos = 8;
  while (pos + 8 <= d.size()) {
    uint64_t len = be32(&d[pos]);
    const uint8_t* type = &d[pos + 4];
    if (std::memcmp(type, "IDAT", 4) == 0) break;
    // The loop condition guarantees pos + 8 <= d.size(), so this subtraction cannot wrap.
    if (len > d.size() - pos - 8) break;
    if (std::memcmp(type, "pHYs", 4) == 0 && len >= 9) {
      const uint8_t* body = &d[pos + 8];
      // Unit 1 means pixels per metre: 11811 * 0.0254 is about 300 dpi.
      if (body[8] != 1) return std::nullopt;
      return std::max(be32(body), be32(body + 4)) * 0.0254;
    }
    pos += 12 + len;  // length, type, data, CRC
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> raster_resolution(std::span<const uint8_t> data, const ExifFacts& exif) {
  std::optional<double> candidate;
  // One EXIF axis is enough to settle the source, and the larger axis wins. A zero there ends in
  // nullopt below; the file's headers are not tried after it.
  if (exif.x_resolution || exif.y_resolution)
    candidate = std::max(exif.x_resolution.value_or(0), exif.y_resolution.value_or(0));
  else if (auto jfif = jfif_resolution(data))
    candidate = jfif;
  else
    candidate = png_resolution(data);
  if (!candidate || !std::isfinite(*candidate) || *candidate <= 0) return std::nullopt;
  return candidate;
}

}  // namespace orvel::library::image_detail
