/*
 * Splits decoded pixels into 8-bit colour and alpha streams for PDF images. The two channel
 * classes implement make, while OnceStreamData calls it on first use and caches the raw and the
 * compressed bytes, also when several threads ask. RasterPixelSource extracts alpha on
 * construction but leaves colour until it is read, and offers the ICC profile only where it fits
 * the samples.
 */
#include "orvel-pdf/raster_pixel_source.h"

#include <lcms2.h>

#include "support/expect.h"

namespace orvel::pdf {

namespace lib = library;
using Layout = lib::DecodedRaster::Layout;

namespace {

// 16 bits to 8, rounded.
uint8_t narrow_sample(const uint8_t* be16) {
  // Adding half the divisor rounds to nearest: 128 gives 0, 129 gives 1 and 65535 gives 255.
  unsigned v = static_cast<unsigned>(be16[0]) << 8 | be16[1];
  return static_cast<uint8_t>((v * 255 + 32767) / 65535);
}

bool stored_as_is(Layout l) { return l == Layout::Gray8 || l == Layout::Rgb8; }

size_t pixel_count(const lib::DecodedRaster& px) {
  // Widened before multiplying, so large dimensions do not wrap at 32 bits. The size check is what
  // lets gather read without bounds tests.
  size_t pixels = static_cast<size_t>(px.width) * px.height;
  support::expect(px.samples.size() == pixels * lib::DecodedRaster::channels(px.layout) *
                                           lib::DecodedRaster::bytes_per_sample(px.layout),
                  "a raster holds width x height pixels");
  return pixels;
}

// Channel `c` of every pixel, at 8 bits, `n` channels a pixel.
void gather(const lib::DecodedRaster& px, uint32_t first, uint32_t count, std::string& out) {
  const uint32_t n = lib::DecodedRaster::channels(px.layout), bps = lib::DecodedRaster::bytes_per_sample(px.layout);
  const size_t pixels = pixel_count(px);
  out.resize(pixels * count);
  const uint8_t* s = px.samples.data();
  char* o = out.data();
  // s steps one whole pixel: four 16-bit channels make 8 bytes, and with first = 3 the sample is
  // read at byte 6.
  for (size_t i = 0; i < pixels; ++i, s += n * bps)
    for (uint32_t c = first; c < first + count; ++c)
      *o++ = static_cast<char>(bps == 1 ? s[c] : narrow_sample(s + 2 * c));
}

class ColorChannel final : public OnceStreamData {
 public:
  explicit ColorChannel(lib::Rc<lib::RasterImage> raster) : raster_(std::move(raster)) {}

 private:
  std::string_view make() const override {
    const lib::DecodedRaster& px = *raster_->pixels;
    if (stored_as_is(px.layout)) {
      // Called for its size check alone; the samples are viewed in place, without a copy.
      pixel_count(px);
      return {reinterpret_cast<const char*>(px.samples.data()), px.samples.size()};
    }
    bytes_ = cast_color_channel(px);
    return bytes_;
  }
  lib::Rc<lib::RasterImage> raster_;  // keeps the viewed samples alive
  // Backs the view that make returns for converted layouts, so it must live as long as the stream.
  mutable std::string bytes_;
};

class AlphaChannel final : public OnceStreamData {
 public:
  explicit AlphaChannel(std::string bytes) : bytes_(std::move(bytes)) {}

 private:
  std::string_view make() const override { return bytes_; }
  std::string bytes_;
};

bool profile_matches(const std::string& icc, bool gray) {
  cmsHPROFILE p = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  if (!p) return false;
  cmsColorSpaceSignature space = cmsGetColorSpace(p);
  cmsCloseProfile(p);
  return space == (gray ? cmsSigGrayData : cmsSigRgbData);
}

}  // namespace

std::string_view OnceStreamData::raw() const {
  std::call_once(raw_once_, [this] { raw_ = make(); });
  return raw_;
}

std::string_view OnceStreamData::flate() const {
  // A flag of its own is needed: raw() runs inside this call, and re-entering the same flag would
  // deadlock.
  std::call_once(flate_once_, [this] { flate_ = flate_compress(raw()); });
  return flate_;
}

std::string cast_color_channel(const lib::DecodedRaster& px) {
  std::string out;
  if (stored_as_is(px.layout)) {
    pixel_count(px);
    out.assign(px.samples.begin(), px.samples.end());
    return out;
  }
  gather(px, 0, lib::DecodedRaster::is_gray(px.layout) ? 1 : 3, out);
  return out;
}

std::optional<std::string> extract_alpha_channel(const lib::DecodedRaster& px) {
  if (!lib::DecodedRaster::has_alpha(px.layout)) return std::nullopt;
  std::string out;
  // Alpha is taken as the last channel of a pixel, after the one or three colours.
  gather(px, lib::DecodedRaster::channels(px.layout) - 1, 1, out);
  return out;
}

RasterPixelSource::RasterPixelSource(lib::Rc<lib::RasterImage> raster) : raster_(std::move(raster)) {
  support::expect(raster_ && raster_->pixels, "a raster is converted with its pixels");
  if (auto alpha = extract_alpha_channel(*raster_->pixels)) alpha_ = std::make_shared<AlphaChannel>(std::move(*alpha));
  color_ = std::make_shared<ColorChannel>(raster_);
}

std::uint32_t RasterPixelSource::width() const { return raster_->pixels->width; }
std::uint32_t RasterPixelSource::height() const { return raster_->pixels->height; }
bool RasterPixelSource::gray() const { return lib::DecodedRaster::is_gray(raster_->pixels->layout); }

std::optional<std::string> RasterPixelSource::icc_profile() const {
  // Sources with more than one byte per sample go without their profile, since their samples are
  // narrowed to 8 bits.
  if (!raster_->icc || lib::DecodedRaster::bytes_per_sample(raster_->pixels->layout) != 1) return std::nullopt;
  auto v = raster_->icc->bytes();
  std::string icc(reinterpret_cast<const char*>(v.data()), v.size());
  if (!profile_matches(icc, gray())) return std::nullopt;
  return icc;
}

}  // namespace orvel::pdf
