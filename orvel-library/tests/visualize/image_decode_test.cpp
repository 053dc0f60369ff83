/*
 * Checks raster decoding from encoded files, edited files and raw pixels, and the guessing of an
 * image format from a path or leading bytes. Fixtures are read into a ByteSource, decoded with a
 * format the test names, and compared by size, layout, resolution, orientation or error text. For
 * PNG metadata cases a fixture is split into chunks, changed and written out again, so one stored
 * picture serves several variants. Later tests cover error wording, an imposed colour profile, and
 * the cache, which must hand out the same result for equal input.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvel-library/visualize/image/detect.h"
#include "orvel-library/visualize/image/raster.h"
#include "support/test_paths.h"

namespace orvel::library {
namespace {

using ImageDecodeLayout = DecodedRaster::Layout;

// A missing file is recorded as a failure but does not stop the test: gtest's ASSERT macros need a
// function returning void. The caller then gets an empty source.
Rc<ByteSource> image_decode_fixture(const std::string& name) {
  // Appended in place: GCC 12 misreads a chain of string + as writing past
  // a temporary's inline buffer (-Warray-bounds).
  std::string path = support::test_dir();
  path.append("/fixtures/images/").append(name);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << path;
  // Stream buffer iterators copy each byte as it is, where formatted reading would skip
  // whitespace. The extra parentheses keep the line from being parsed as a function declaration.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return byte_vector(std::move(data));
}

Rc<ByteSource> image_decode_bytes(std::string_view s) { return byte_vector(std::vector<uint8_t>(s.begin(), s.end())); }

// The empty last argument means that no colour profile is imposed.
RasterResult image_decode_decode(const std::string& name, ExchangeFormat f) {
  return decode_raster_image(image_decode_fixture(name), RasterFormat::of(f), {});
}

// The size expected is the one after orientation is applied, while the orientation tag is still
// reported as stored. Resolutions are in dots per inch: a PNG's 11811 pixels per metre times
// 0.0254 is 299.9994, and a JFIF density of 118 per centimetre times 2.54 is 299.72, so neither is
// rounded to 300.
TEST(RasterDecoding, FixturesGiveTheirSizeLayoutResolutionAndOrientation) {
  struct Case {
    const char* file;
    ExchangeFormat format;
    uint32_t w, h;
    ImageDecodeLayout layout;
    std::optional<double> dpi;
    std::optional<uint32_t> orientation;
  };
  const Case cases[] = {
      {"rgb.png", ExchangeFormat::Png, 4, 3, ImageDecodeLayout::Rgb8, {}, {}},
      {"rgba.png", ExchangeFormat::Png, 4, 3, ImageDecodeLayout::Rgba8, {}, {}},
      {"gray.png", ExchangeFormat::Png, 5, 2, ImageDecodeLayout::Gray8, {}, {}},
      {"gray_alpha.png", ExchangeFormat::Png, 2, 2, ImageDecodeLayout::GrayAlpha8, {}, {}},
      {"gray16.png", ExchangeFormat::Png, 3, 2, ImageDecodeLayout::Gray16, {}, {}},
      // A palette with a transparent entry becomes RGBA.
      {"palette.png", ExchangeFormat::Png, 4, 4, ImageDecodeLayout::Rgba8, {}, {}},
      {"phys.png", ExchangeFormat::Png, 4, 3, ImageDecodeLayout::Rgb8, 11811 * 0.0254, {}},
      // Orientation 6 turns 40 x 30 into 30 x 40.
      {"photo.jpg", ExchangeFormat::Jpg, 30, 40, ImageDecodeLayout::Rgb8, {}, 6},
      // EXIF 300/1 and 72/1 beat the JFIF header's 96.
      {"exif_res.jpg", ExchangeFormat::Jpg, 16, 8, ImageDecodeLayout::Rgb8, 300, {}},
      // A zero EXIF resolution gives none and does not fall back to JFIF.
      {"exif_zero.jpg", ExchangeFormat::Jpg, 16, 8, ImageDecodeLayout::Rgb8, {}, {}},
      {"jfif.jpg", ExchangeFormat::Jpg, 8, 8, ImageDecodeLayout::Rgb8, 118 * 2.54, {}},
      {"cmyk.jpg", ExchangeFormat::Jpg, 8, 8, ImageDecodeLayout::Rgb8, {}, {}},
      {"small.gif", ExchangeFormat::Gif, 6, 4, ImageDecodeLayout::Rgba8, {}, {}},
      {"small.webp", ExchangeFormat::Webp, 5, 3, ImageDecodeLayout::Rgba8, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RasterResult r = image_decode_decode(c.file, c.format);
    // Fatal, because the next line dereferences the result.
    ASSERT_TRUE(r) << r.error().view();
    const RasterImage& img = **r;
    EXPECT_EQ(img.pixels->width, c.w);
    EXPECT_EQ(img.pixels->height, c.h);
    EXPECT_EQ(img.pixels->layout, c.layout);
    // The samples are counted in bytes, without row padding: 4 x 3 in Rgb8 is 36, and 3 x 2 in
    // Gray16 is 12. Widening to size_t first keeps the product out of 32-bit arithmetic.
    EXPECT_EQ(img.pixels->samples.size(), size_t{c.w} * c.h * DecodedRaster::channels(c.layout) *
                                              DecodedRaster::bytes_per_sample(c.layout));
    // Presence is compared first and fatally, so the values below are read only when both exist.
    ASSERT_EQ(img.dpi.has_value(), c.dpi.has_value());
    if (c.dpi) {
      EXPECT_NEAR(*img.dpi, *c.dpi, 1e-9);
    }
    EXPECT_EQ(img.exif_orientation, c.orientation);
  }
}

// Orientations 5 to 8 swap width and height. Number 6 turns the picture clockwise, so the left
// column 10, 40 becomes the top row 40, 10. The value 9 lies outside the defined range: the pixels
// stay as they are, but the number is still reported.
TEST(RasterDecoding, OrientationsTransformTheMarkerPixels) {
  // The red channel of a 3 x 2 picture 10 20 30 / 40 50 60, read row by row.
  struct Case {
    uint32_t orientation, w, h;
    std::vector<int> red;
  };
  const Case cases[] = {
      {1, 3, 2, {10, 20, 30, 40, 50, 60}}, {2, 3, 2, {30, 20, 10, 60, 50, 40}},
      {3, 3, 2, {60, 50, 40, 30, 20, 10}}, {4, 3, 2, {40, 50, 60, 10, 20, 30}},
      {5, 2, 3, {10, 40, 20, 50, 30, 60}}, {6, 2, 3, {40, 10, 50, 20, 60, 30}},
      {7, 2, 3, {60, 30, 50, 20, 40, 10}}, {8, 2, 3, {30, 60, 20, 50, 10, 40}},
      {9, 3, 2, {10, 20, 30, 40, 50, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    RasterResult r = image_decode_decode("marker" + std::to_string(c.orientation) + ".png", ExchangeFormat::Png);
    ASSERT_TRUE(r);
    const DecodedRaster& px = *(*r)->pixels;
    EXPECT_EQ((*r)->exif_orientation, c.orientation);
    ASSERT_EQ(px.width, c.w);
    ASSERT_EQ(px.height, c.h);
    std::vector<int> red;
    // The layout has three bytes per pixel, so every third byte, starting at 0, is a red value.
    for (size_t i = 0; i < px.samples.size(); i += 3) red.push_back(px.samples[i]);
    EXPECT_EQ(red, c.red);
  }
}

// The rows with no data are chosen so that a length check alone would accept them. A width of 0
// needs 0 bytes. Both 65536 x 65536 pixels and 32768 x 32768 pixels of four bytes come to 2 to the
// power of 32, which wraps to 0 in 32 bits. The zero-size and too-large checks must therefore come
// before the comparison of lengths. For the 4 x 4 Rgb8 rows the exact need is 48 bytes, and 47
// fails.
TEST(RasterDecoding, RawPixelsAreCheckedInOrder) {
  struct Case {
    PixelEncoding encoding;
    uint32_t w, h;
    size_t len;
    const char* error;  // nullptr: decodes
  };
  const Case cases[] = {
      {PixelEncoding::Rgb8, 0, 65536, 0, "zero-sized images are not allowed"},
      {PixelEncoding::Rgba8, 65536, 65536, 0, "pixel dimensions are too large"},
      {PixelEncoding::Rgba8, 32768, 32768, 0, "pixel dimensions are too large"},
      {PixelEncoding::Rgb8, 4, 4, 47, "pixel dimensions and pixel data do not match"},
      {PixelEncoding::Rgb8, 4, 4, 48, nullptr},
      {PixelEncoding::Luma8, 4, 4, 16, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    // The fill value is arbitrary; only the number of bytes matters to the checks.
    auto data = byte_vector(std::vector<uint8_t>(c.len, 7));
    RasterResult r = decode_raster_image(data, RasterFormat::of(PixelFormat{c.encoding, c.w, c.h}), {});
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().view(), c.error);
      continue;
    }
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)->pixels->width, c.w);
    // Raw pixels carry no metadata, so neither resolution nor orientation can be present.
    EXPECT_FALSE((*r)->dpi);
    EXPECT_FALSE((*r)->exif_orientation);
  }
}

// A PNG's chunks after the signature, to be edited and put back together
// with fresh checksums.
struct PngChunk {
  // Four characters, as in the file. The length and checksum are not kept, because png_bytes
  // derives both from the type and body.
  std::string type;
  std::vector<uint8_t> body;
};

// Expects a well-formed PNG, since each length field is used as stored. Walking starts after the
// 8-byte signature, and a chunk takes 12 bytes besides its body: length, type and checksum. An
// IHDR with 13 bytes at position 8 thus puts the next chunk at 33. The comparison is "at most" so
// that the final IEND, with no body, still counts.
std::vector<PngChunk> png_chunks(const ByteSource& png) {
  std::span<const uint8_t> d = png.bytes();
  std::vector<PngChunk> out;
  for (size_t pos = 8; pos + 12 <= d.size();) {
    // Big-endian. Each of the upper bytes is widened before its shift, since a byte would
    // otherwise be promoted to int and could reach the sign bit.
    size_t len = size_t{d[pos]} << 24 | size_t{d[pos + 1]} << 16 | size_t{d[pos + 2]} << 8 | d[pos + 3];
    out.push_back({std::string(reinterpret_cast<const char*>(&d[pos + 4]), 4),
                   std::vector<uint8_t>(d.begin() + pos + 8, d.begin() + pos + 8 + len)});
    pos += 12 + len;
  }
  return out;
}

// Highest byte first, the order PNG uses: 11811 is written as 00 00 2E 23.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

Rc<ByteSource> png_bytes(const std::vector<PngChunk>& chunks) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (const PngChunk& c : chunks) {
    put_be32(out, static_cast<uint32_t>(c.body.size()));
    // Marks the start of the type, after the length has been written, because a PNG checksum
    // covers the type and body but not the length. An offset is kept and not a pointer, as the
    // inserts below may move the buffer.
    size_t from = out.size();
    out.insert(out.end(), c.type.begin(), c.type.end());
    out.insert(out.end(), c.body.begin(), c.body.end());
    put_be32(out, static_cast<uint32_t>(crc32(0, &out[from], static_cast<uInt>(out.size() - from))));
  }
  return byte_vector(std::move(out));
}

// A little-endian TIFF block whose only entry is XResolution num/den.
std::vector<uint8_t> tiff_x_resolution(uint32_t num, uint32_t den) {
  // The 26 in the entry is the length of this array, so it points at the two numbers appended
  // next. Adding or removing a byte here means changing it too.
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x1a, 0x01, 5, 0, 1, 0, 0, 0, 26, 0, 0, 0,
                            0, 0, 0, 0};
  // Lowest byte first, the reverse of put_be32: 300 becomes 2C 01 00 00.
  for (uint32_t v : {num, den})
    for (int shift = 0; shift < 32; shift += 8) t.push_back(static_cast<uint8_t>(v >> shift));
  return t;
}

// A picture whose resolution cannot be used still decodes; only its dpi is left empty. Two rows
// with a usable value sit among the others to show that the edited files are read at all, so an
// empty dpi comes from the edit and not from a broken rebuild.
TEST(RasterDecoding, ResolutionSourcesThatGiveNone) {
  std::vector<PngChunk> phys = png_chunks(*image_decode_fixture("phys.png"));
  auto find = [&](std::vector<PngChunk>& chunks, const char* type) {
    for (auto it = chunks.begin(); it != chunks.end(); ++it)
      if (it->type == type) return it;
    ADD_FAILURE() << "no " << type;
    return chunks.end();
  };
  // Each variant starts from its own copy of the chunks, so the edits do not add up.
  std::vector<PngChunk> unit_zero = phys;
  // A pHYs body holds two 4-byte densities and then the unit, so the unit is byte 8. Zero means
  // that the unit is unknown.
  find(unit_zero, "pHYs")->body[8] = 0;
  std::vector<PngChunk> after_data = phys;
  // Copied out before the erase, which destroys the original. Putting it back in front of IEND
  // places it behind the image data, where the decoder must ignore it.
  PngChunk moved = *find(after_data, "pHYs");
  after_data.erase(find(after_data, "pHYs"));
  after_data.insert(find(after_data, "IEND"), moved);
  auto with_exif = [&](std::vector<uint8_t> tiff) {
    std::vector<PngChunk> chunks = png_chunks(*image_decode_fixture("rgb.png"));
    // Inserted at index 1, since IHDR has to remain the first chunk.
    chunks.insert(chunks.begin() + 1, PngChunk{"eXIf", std::move(tiff)});
    return chunks;
  };
  // The JFIF header's units byte (13) set to 0: no unit, no resolution.
  Rc<ByteSource> jfif_file = image_decode_fixture("jfif.jpg");
  std::vector<uint8_t> jfif(jfif_file->bytes().begin(), jfif_file->bytes().end());
  // Guards the write to byte 13 in case the fixture could not be read.
  ASSERT_GT(jfif.size(), 13u);
  jfif[13] = 0;

  struct Case {
    const char* what;
    Rc<ByteSource> data;
    ExchangeFormat format;
    std::optional<double> dpi;
  };
  const Case cases[] = {
      {"pHYs as stored", png_bytes(phys), ExchangeFormat::Png, 11811 * 0.0254},
      {"pHYs with unit 0", png_bytes(unit_zero), ExchangeFormat::Png, std::nullopt},
      {"pHYs after the image data", png_bytes(after_data), ExchangeFormat::Png, std::nullopt},
      {"EXIF 300/1 in eXIf", png_bytes(with_exif(tiff_x_resolution(300, 1))), ExchangeFormat::Png, 300},
      // n/0 would be an infinite resolution, and a zero-sized picture.
      {"EXIF 300/0 in eXIf", png_bytes(with_exif(tiff_x_resolution(300, 0))), ExchangeFormat::Png,
       std::nullopt},
      {"JFIF units 0", byte_vector(std::move(jfif)), ExchangeFormat::Jpg, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RasterResult r = decode_raster_image(c.data, RasterFormat::of(c.format), {});
    // Fatal and checked on every row: no resolution must not mean no picture.
    ASSERT_TRUE(r) << r.error().view();
    ASSERT_EQ((*r)->dpi.has_value(), c.dpi.has_value());
    if (c.dpi) {
      EXPECT_NEAR(*(*r)->dpi, *c.dpi, 1e-9);
    }
  }
}

TEST(RasterDecoding, FailuresCarryTheDecodersWords) {
  // The format passed in selects the decoder, even when the bytes clearly belong to another one.
  // The two byte values in the message are the start of the PNG signature.
  RasterResult as_jpeg = image_decode_decode("rgb.png", ExchangeFormat::Jpg);
  ASSERT_FALSE(as_jpeg);
  EXPECT_EQ(as_jpeg.error().view(), "failed to decode image (Not a JPEG file: starts with 0x89 0x50)");
  for (ExchangeFormat f : {ExchangeFormat::Png, ExchangeFormat::Jpg, ExchangeFormat::Gif, ExchangeFormat::Webp}) {
    // No bytes at all (no buffer behind them) fail the same way.
    for (std::string_view data : {std::string_view("not a picture"), std::string_view()}) {
      RasterResult r = decode_raster_image(image_decode_bytes(data), RasterFormat::of(f), {});
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().view().starts_with("failed to decode image (")) << r.error().view();
    }
  }
  // A logical screen 0 pixels wide (the frame 1 x 1) is refused, not decoded
  // to a picture with no pixels (found by the raster fuzz target).
  const uint8_t zero_wide[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                               ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};
  // The length comes from sizeof because the data contains zero bytes, which would end a string
  // built from the pointer alone.
  RasterResult zero = decode_raster_image(
      image_decode_bytes(std::string_view(reinterpret_cast<const char*>(zero_wide), sizeof zero_wide)),
      RasterFormat::of(ExchangeFormat::Gif), {});
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().view(), "failed to decode image (zero-sized images are not allowed)");
  // The header alone decides: nothing near 30 GB is allocated.
  RasterResult huge = image_decode_decode("huge_header.png", ExchangeFormat::Png);
  ASSERT_FALSE(huge);
  // This message stands without the "failed to decode image" wrapper that the other failures here
  // carry.
  EXPECT_EQ(huge.error().view(), "file is too large");
}

TEST(RasterDecoding, AnImposedProfileWinsAndTheCacheSharesResults) {
  auto png = image_decode_fixture("rgb.png");
  auto profile = image_decode_bytes("imposed profile");
  RasterResult imposed = decode_raster_image(png, RasterFormat::of(ExchangeFormat::Png), profile);
  ASSERT_TRUE(imposed);
  // Compared by pointer: the result must hold the very source that was passed in. Its text is not
  // a real profile, so decoding must not depend on what it contains.
  EXPECT_EQ((*imposed)->icc.get(), profile.get());

  RasterResult first = decode_raster_cached(png, RasterFormat::of(ExchangeFormat::Png), {});
  // The fixture is loaded a second time on purpose. The cache has to recognise equal bytes, not
  // the same source object, and return the same decoded image.
  RasterResult second = decode_raster_cached(image_decode_fixture("rgb.png"), RasterFormat::of(ExchangeFormat::Png), {});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->get(), second->get());
  // The same bytes were just cached as a PNG, so the format must be part of the key; otherwise
  // this call would succeed. Failures must also come back equal when repeated.
  RasterResult failed = decode_raster_cached(png, RasterFormat::of(ExchangeFormat::Gif), {});
  RasterResult again = decode_raster_cached(png, RasterFormat::of(ExchangeFormat::Gif), {});
  ASSERT_FALSE(failed);
  ASSERT_FALSE(again);
  EXPECT_EQ(failed.error(), again.error());
}

TEST(ImageFormatDetection, ExtensionsAndSignatures) {
  auto ext = [](std::string_view p) { return image_format_from_extension(p); };
  // Matching is case-sensitive, so JPG in capitals is not recognised. Only the last path component
  // counts, and a name that is nothing but ".png" has no extension.
  EXPECT_EQ(ext("/photo.JPG"), std::nullopt);
  EXPECT_EQ(ext("/a/photo.jpeg"), ImageFormat::of(ExchangeFormat::Jpg));
  EXPECT_EQ(ext("/drawing.svgz"), ImageFormat::of(VectorFormat::Svg));
  EXPECT_EQ(ext("/doc.pdf"), ImageFormat::of(VectorFormat::Pdf));
  EXPECT_EQ(ext("/.png"), std::nullopt);
  EXPECT_EQ(ext("/dir.png/file"), std::nullopt);

  // A literal passed here becomes a string that ends at its first zero byte, so the "BM6" case
  // below arrives as three bytes. The span refers to the parameter, which lives until the call
  // returns.
  auto data = [](std::string s) {
    return image_format_from_data(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  };
  EXPECT_EQ(data("\xFF\xD8\xFF\xE0 rest"), ImageFormat::of(ExchangeFormat::Jpg));
  EXPECT_EQ(data("\x89PNG\r\n\x1a\n...."), ImageFormat::of(ExchangeFormat::Png));
  EXPECT_EQ(data("GIF87a...."), ImageFormat::of(ExchangeFormat::Gif));
  // The four bytes after RIFF are a size field, which differs from file to file, so detection must
  // look past them to WEBP.
  EXPECT_EQ(data("RIFF\1\2\3\4WEBPVP8 "), ImageFormat::of(ExchangeFormat::Webp));
  // The gzip signature alone is taken as a compressed SVG; what follows is not a valid stream, so
  // nothing can have been unpacked to decide.
  EXPECT_EQ(data("\x1f\x8b anything"), ImageFormat::of(VectorFormat::Svg));
  EXPECT_EQ(data("abcd%PDF-1.7"), ImageFormat::of(VectorFormat::Pdf));
  // The PDF marker may follow a few other bytes, as in the line above with four, but only near the
  // start. Behind 3000 spaces it must not be found.
  std::string late_pdf(3000, ' ');  // appended in place, for GCC 12's -Warray-bounds
  late_pdf.append("%PDF-1.7");
  EXPECT_EQ(data(late_pdf), std::nullopt);
  EXPECT_EQ(data("BM6\0\0\0"), std::nullopt);
  // The svg tag starts at byte 2055, after 4 + 2048 + 3 bytes of comment, and is too far in to be
  // seen. The same tag at the very start is recognised.
  EXPECT_EQ(data(std::string("<!--").append(2048, '-').append(
                "--><svg xmlns=\"http://www.w3.org/2000/svg\"/>")),
            std::nullopt);
  EXPECT_EQ(data("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), ImageFormat::of(VectorFormat::Svg));
}

}  // namespace
}  // namespace orvel::library
