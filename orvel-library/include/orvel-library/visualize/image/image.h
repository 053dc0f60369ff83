// Pictures: the formats an image can have, a decoded raster, and `Image`,
// the loaded picture that layout sizes and the exporters draw.
//
// Contract: every record here is immutable once built and shared by
// reference count, so a picture crosses threads freely and is decoded once
// however often it is placed. An `Image`'s hash is computed on first use and
// kept; it stands for the inputs the image was made from (bytes by their
// content hash, format, profile, alternative text, scaling), never for the
// decoded samples. This header stays light: frame items hold an `Image`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/shared.h"

namespace orvel::library {

// Encoded raster files, in their stored order.
enum class ExchangeFormat : uint8_t { Png, Jpg, Gif, Webp };
// Raw samples given as bytes: the channel layout, 8 bits each.
enum class PixelEncoding : uint8_t { Rgb8, Rgba8, Luma8, Lumaa8 };
uint32_t pixel_encoding_channels(PixelEncoding e);

struct PixelFormat {
  PixelEncoding encoding = PixelEncoding::Rgb8;
  uint32_t width = 0, height = 0;
  friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

struct RasterFormat {
  enum class Kind : uint8_t { Exchange, Pixel };
  Kind kind = Kind::Exchange;
  ExchangeFormat exchange = ExchangeFormat::Png;  // Exchange
  PixelFormat pixel;                              // Pixel
  static RasterFormat of(ExchangeFormat f) { return {Kind::Exchange, f, {}}; }
  static RasterFormat of(PixelFormat p) { return {Kind::Pixel, ExchangeFormat::Png, p}; }
  friend bool operator==(const RasterFormat& a, const RasterFormat& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::Exchange ? a.exchange == b.exchange : a.pixel == b.pixel;
  }
};

enum class VectorFormat : uint8_t { Svg, Pdf };

struct ImageFormat {
  enum class Kind : uint8_t { Raster, Vector };
  Kind kind = Kind::Raster;
  RasterFormat raster;                     // Raster
  VectorFormat vector = VectorFormat::Svg;  // Vector
  static ImageFormat of(RasterFormat r) { return {Kind::Raster, r, VectorFormat::Svg}; }
  static ImageFormat of(ExchangeFormat f) { return of(RasterFormat::of(f)); }
  static ImageFormat of(VectorFormat v) { return {Kind::Vector, {}, v}; }
  friend bool operator==(const ImageFormat& a, const ImageFormat& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::Raster ? a.raster == b.raster : a.vector == b.vector;
  }
};

enum class ImageFit : uint8_t { Cover, Contain, Stretch };
enum class ImageScaling : uint8_t { Smooth, Pixelated };

// Decoded samples, rows top to bottom, channels interleaved; 16-bit
// samples big-endian, two bytes each.
class DecodedRaster : public RcObject {
 public:
  enum class Layout : uint8_t { Gray8, GrayAlpha8, Rgb8, Rgba8, Gray16, GrayAlpha16, Rgb16, Rgba16 };
  uint32_t width = 0, height = 0;
  Layout layout = Layout::Rgb8;
  std::vector<uint8_t> samples;

  static uint32_t channels(Layout l);
  static uint32_t bytes_per_sample(Layout l);
  static bool has_alpha(Layout l);
  static bool is_gray(Layout l);
};

// A decoded raster file or raw pixel data with what was read beside the
// samples. Width and height are those of `pixels`, after the orientation.
class RasterImage : public RcObject {
 public:
  Rc<ByteSource> data;  // the input, shared, never copied
  RasterFormat format;
  Rc<DecodedRaster> pixels;
  Rc<ByteSource> icc;  // null: none
  std::optional<double> dpi;
  std::optional<uint32_t> exif_orientation;
};

class SvgTree;

// An SVG picture: its tree (text already outlines), the input bytes, its
// size in the picture's own units, and what else the picture is made of
// beside its bytes: the fonts its text used (`font_hash`, zero without
// engine fonts), the base of its references and the linked pictures' content hashes, in document order.
class SvgImage : public RcObject {
 public:
  std::shared_ptr<const SvgTree> tree;
  Rc<ByteSource> data;
  double width = 0, height = 0;
  Hash128 font_hash;
  uint16_t base = 0;  // the file its references resolved against; 0: none
  std::vector<Hash128> linked;
};

// A PDF file as read for its pages (pdf_image.h reads it), and one page
// of it as a picture.
// x0, y0, x1, y1 in PDF units; a side the file does not give is NaN.
struct PdfBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class PdfDocument : public RcObject {
 public:
  struct Page {
    PdfBox media, crop;
    uint32_t rotation = 0;  // 0, 90, 180 or 270
  };
  Rc<ByteSource> data;
  std::vector<Page> pages;
  bool optional_content = false;
};

class PdfImage : public RcObject {
 public:
  Rc<PdfDocument> document;
  uint64_t page_index = 0;
  float width = 0, height = 0;  // points, rotation applied
};

class Image : public RcObject {
 public:
  enum class Kind : uint8_t { Raster, Svg, Pdf };
  Kind kind = Kind::Raster;
  Rc<RasterImage> raster;  // Raster
  Rc<SvgImage> svg;        // Svg
  Rc<PdfImage> pdf;        // Pdf
  std::optional<Str> alt;
  std::optional<ImageScaling> scaling;  // none: the viewer's choice

  ImageFormat format() const;
  // In pixels for a raster, in the picture's own units for an SVG, in
  // points for a PDF page.
  double width() const;
  double height() const;
  Hash128 hash() const;

 private:
  mutable HashCell hash_;
};

}  // namespace orvel::library
