/*
 * Checks how pictures are prepared for embedding in SVG and how the image element is written. The
 * helpers build library images from fixture files, raw samples or PDF pages; the tests pass them
 * through image_for_web_embedding and image_data_url, or through write_image, and compare the
 * formats, bytes and text that come out. Encoded pictures are cached across calls, and one test
 * relies on this by comparing pointers.
 */
#include "orvel-svg/image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <iterator>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/visualize/image/pdf_image.h"
#include "orvel-utils/base64.h"
#include "support/test_paths.h"
#include "units.h"

namespace orvel::svg {
namespace {

using testing::kPt;

// Reads a whole fixture in binary mode, so no byte is altered. A missing file is reported as a
// failed expectation, and the test goes on with whatever was read.
std::vector<uint8_t> read_image_bytes(const std::string& name) {
  std::string path = support::test_dir("/../../orvel-library/tests/fixtures/images/") + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Labels the bytes with the given format without looking at them, so a test may pass bytes that
// are no real picture.
library::Rc<library::Image> exchange_image(std::vector<uint8_t> bytes, library::ExchangeFormat format) {
  auto raster = library::make_rc<library::RasterImage>();
  raster->data = library::make_rc<library::VecBytes>(std::move(bytes));
  raster->format = library::RasterFormat::of(format);
  auto image = library::make_rc<library::Image>();
  image->raster = raster;
  return image;
}

// Builds an image from RGB samples, three bytes a pixel, row by row; the vector should hold w * h
// * 3 values.
library::Rc<library::Image> pixel_image(std::vector<uint8_t> samples, uint32_t w, uint32_t h) {
  auto pixels = library::make_rc<library::DecodedRaster>();
  pixels->width = w;
  pixels->height = h;
  pixels->layout = library::DecodedRaster::Layout::Rgb8;
  // The samples are needed twice, so this copy has to be made before they are moved into the
  // raster's data below.
  pixels->samples = samples;
  auto raster = library::make_rc<library::RasterImage>();
  raster->data = library::make_rc<library::VecBytes>(std::move(samples));
  raster->format = library::RasterFormat::of(library::PixelFormat{library::PixelEncoding::Rgb8, w, h});
  raster->pixels = pixels;
  auto image = library::make_rc<library::Image>();
  image->raster = raster;
  return image;
}

// Page `index` of a PDF fixture of the picture tests, as a loaded picture.
library::Rc<library::Image> pdf_picture(const std::string& name, uint64_t index) {
  std::string path = support::test_dir("/../../orvel-library/tests/fixtures/pdf/") + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  auto document = library::load_pdf_document_cached(library::byte_vector(
      std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
  EXPECT_TRUE(document) << name;
  auto image = library::make_rc<library::Image>();
  image->kind = library::Image::Kind::Pdf;
  image->pdf = library::pdf_page_image_cached(*document, index);
  return image;
}

// Takes the length from the span, so zero bytes inside binary data do not cut the string short.
std::string as_text(std::span<const uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// The base64 of the original file is compared in full, so a decode and re-encode of the JPEG would
// show up as a difference.
TEST(SvgImage, AJpegIsEmbeddedWithItsBytesUnchanged) {
  std::vector<uint8_t> jpeg = read_image_bytes("photo.jpg");
  auto image = exchange_image(jpeg, library::ExchangeFormat::Jpg);
  PreparedImage prepared = image_for_web_embedding(*image);
  EXPECT_EQ(prepared.format, WebFormat::Jpeg);
  EXPECT_EQ(*image_data_url(prepared), "data:image/jpeg;base64," + utils::base64_encode(as_text(jpeg)));
}

TEST(SvgImage, RawPixelsBecomeAPngOfTheSamePixels) {
  // Two rows of three pixels: 3 * 2 * 3 = 18 bytes.
  std::vector<uint8_t> samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  auto image = pixel_image(samples, 3, 2);
  PreparedImage prepared = image_for_web_embedding(*image);
  ASSERT_EQ(prepared.format, WebFormat::Png);
  std::string png = as_text(prepared.bytes->bytes());

  // libpng's simplified reader works in two steps: the header is read first, then the caller picks
  // an output format and has the pixels decoded into its own buffer.
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size()));
  EXPECT_EQ(read.width, 3u);
  EXPECT_EQ(read.height, 2u);
  // Must be set before PNG_IMAGE_SIZE, which derives the buffer size from it: three bytes a pixel
  // over 3 by 2 pixels, 18 in all, matching the samples.
  read.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(back, samples);
  // A PNG begins with a fixed signature, so its base64 begins with fixed text too; rfind with
  // position 0 tests for a prefix.
  EXPECT_EQ(image_data_url(prepared)->rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);
}

// The fixture pages are a blue rectangle (0.2 0.4 0.8) inset by 10pt and
// a line of Helvetica, drawn as glyph outlines.
TEST(SvgImage, APdfPageIsDrawnAsSvgOfThePictureSize) {
  // Page indices count from zero, so page 2 of three.pdf is its third. The size text ties the
  // point size to a viewBox of the same extent, and the rotated page has 612 and 792 exchanged.
  struct Case {
    const char* file;
    uint64_t page;
    const char* size;
  };
  const Case cases[] = {
      {"one.pdf", 0, R"(width="200" height="100" viewBox="0 0 200 100")"},
      {"three.pdf", 2, R"(width="200" height="100" viewBox="0 0 200 100")"},
      {"cropped.pdf", 0, R"(width="612" height="792" viewBox="0 0 612 792")"},
      {"rotated.pdf", 0, R"(width="792" height="612" viewBox="0 0 792 612")"},  // a quarter turn
  };
  for (const Case& c : cases) {
    // Names the fixture in the message of a failure inside the loop.
    SCOPED_TRACE(c.file);
    PreparedImage prepared = image_for_web_embedding(*pdf_picture(c.file, c.page));
    EXPECT_EQ(prepared.format, WebFormat::Svg);
    const std::string svg = as_text(prepared.bytes->bytes());
    EXPECT_NE(svg.find(c.size), std::string::npos) << svg.substr(0, 300);
    // Poppler's colours pass through 16 bits: 0.2 prints as 19.999695 %.
    EXPECT_NE(svg.find("fill:rgb(19.99"), std::string::npos) << "no blue rectangle";
    EXPECT_NE(svg.find("<use xlink:href=\"#glyph"), std::string::npos) << "no text drawn";
    // Nothing in the text depends on what was drawn before in the process.
    EXPECT_EQ(svg.find("id=\"surface"), std::string::npos);
  }
  // Each page is drawn on its own: the three pages' texts differ.
  auto page = [](uint64_t i) { return as_text(image_for_web_embedding(*pdf_picture("three.pdf", i)).bytes->bytes()); };
  EXPECT_NE(page(0), page(1));
  EXPECT_EQ(image_data_url(image_for_web_embedding(*pdf_picture("three.pdf", 1)))->rfind("data:image/svg+xml;base64,", 0), 0u);
}

// The comparison is of pointers, not contents: two separately built images with equal pixels must
// end up sharing one encoded buffer and one data URL.
TEST(SvgImage, AnImageShownTwiceIsPreparedAndEncodedOnce) {
  auto image = pixel_image({1, 2, 3}, 1, 1);
  PreparedImage a = image_for_web_embedding(*image);
  // An equal image made afresh (another page's) finds the same encoding.
  PreparedImage b = image_for_web_embedding(*pixel_image({1, 2, 3}, 1, 1));
  EXPECT_EQ(a.bytes.get(), b.bytes.get());
  EXPECT_EQ(image_data_url(a).get(), image_data_url(b).get());
}

// The bytes 1, 2, 3 are no PNG, which does not matter here: they are embedded as they stand and
// appear as AQID, their base64 form. The size is given in library units and comes out in points.
TEST(SvgImage, TheElementCarriesSizeAndScalingStyle) {
  auto image = exchange_image({1, 2, 3}, library::ExchangeFormat::Png);
  auto svg = [&](const DrawState& ds) {
    XmlWriter w;
    write_image(w, ds, *image, {20 * kPt, 10 * kPt});
    return std::move(w).finish();
  };
  // A default state has the identity transform and the image has no scaling set, so neither a
  // transform nor a style attribute is expected.
  EXPECT_EQ(svg({}), R"~(<image xlink:href="data:image/png;base64,AQID" width="20" height="10" )~"
                     R"~(preserveAspectRatio="none"/>)~");
  // The same image is changed between calls, so the style must follow the current scaling even
  // though the picture's bytes stay the same.
  image->scaling = library::ImageScaling::Pixelated;
  EXPECT_EQ(svg({library::Transform::translate(kPt, kPt), {}}),
            R"~(<image transform="translate(1 1)" xlink:href="data:image/png;base64,AQID" width="20" height="10" )~"
            R"~(preserveAspectRatio="none" style="image-rendering: pixelated"/>)~");
  image->scaling = library::ImageScaling::Smooth;
  EXPECT_NE(svg({}).find(R"~(style="image-rendering: smooth")~"), std::string::npos);
}

}  // namespace
}  // namespace orvel::svg
