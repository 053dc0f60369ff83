#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "orvel-pdf/document.h"
#include "orvel-pdf/image_drawing.h"
#include "orvel-library/visualize/image/raster.h"
#include "pdf_tools.h"

namespace orvel::pdf {
namespace {

namespace lib = library;
using Layout = lib::DecodedRaster::Layout;

lib::Rc<lib::ByteSource> fixture(const std::string& name) {
  std::string path = std::string(LW_TEST_DIR) + "/../../orvel-library/tests/fixtures/images/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << path;
  return lib::byte_vector(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

lib::Rc<lib::RasterImage> decoded(const std::string& name, lib::ExchangeFormat f) {
  auto r = lib::decode_raster_cached(fixture(name), lib::RasterFormat::of(f), {});
  EXPECT_TRUE(r);
  return *r;
}

lib::DecodedRaster pixels(Layout layout, uint32_t w, uint32_t h, std::vector<uint8_t> samples) {
  lib::DecodedRaster p;
  p.layout = layout;
  p.width = w;
  p.height = h;
  p.samples = std::move(samples);
  return p;
}

TEST(ImageChannels, ColourAndAlphaAreSplitAtEightBits) {
  ColorChannels rgba = split_channels(pixels(Layout::Rgba8, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(rgba.color, std::string("\1\2\3\5\6\7"));
  EXPECT_EQ(rgba.alpha, std::string("\4\x08"));
  ColorChannels gray = split_channels(pixels(Layout::Gray8, 2, 1, {9, 10}));
  EXPECT_EQ(gray.color, std::string("\x09\x0a"));
  EXPECT_FALSE(gray.alpha);
  // 16-bit samples round to 8 bits: 0xFFFF is 255, 0x8080 is 128.
  ColorChannels wide = split_channels(pixels(Layout::GrayAlpha16, 1, 1, {0x80, 0x80, 0xFF, 0xFF}));
  EXPECT_EQ(wide.color, std::string("\x80"));
  EXPECT_EQ(wide.alpha, std::string("\xFF"));
}

TEST(ImageOrientation, QuarterTurnsSwapTheDrawnBox) {
  const double w = 200, h = 100;
  struct Case {
    uint32_t orientation;
    double drawn_w, drawn_h;
    lib::Point from, to;  // a point of the drawn box and where it lands
  };
  const Case cases[] = {
      {2, w, h, {10, 20}, {w - 10, 20}},  {3, w, h, {10, 20}, {w - 10, h - 20}},
      {4, w, h, {10, 20}, {10, h - 20}},  {5, h, w, {10, 20}, {20, 10}},
      {6, h, w, {10, 20}, {w - 20, 10}},  {7, h, w, {10, 20}, {w - 20, h - 10}},
      {8, h, w, {10, 20}, {20, h - 10}},  {1, w, h, {10, 20}, {10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    OrientedBox box = exif_orientation_transform(c.orientation, w, h);
    EXPECT_EQ(box.width, c.drawn_w);
    EXPECT_EQ(box.height, c.drawn_h);
    lib::Point p = lib::transform_apply(box.transform, c.from);
    EXPECT_NEAR(p.x, c.to.x, 1e-9);
    EXPECT_NEAR(p.y, c.to.y, 1e-9);
  }
}

TEST(JpegScan, ReadsTheFrameHeaderOrFails) {
  auto jpeg = fixture("photo.jpg");
  auto facts = scan_jpeg(jpeg->bytes());
  ASSERT_TRUE(facts);
  // The stored grid, before the orientation.
  EXPECT_EQ(facts->width, 40u);
  EXPECT_EQ(facts->height, 30u);
  EXPECT_EQ(facts->components, 3);
  auto cmyk = scan_jpeg(fixture("cmyk.jpg")->bytes());
  ASSERT_TRUE(cmyk);
  EXPECT_EQ(cmyk->components, 4);
  std::vector<uint8_t> cut(jpeg->bytes().begin(), jpeg->bytes().begin() + 30);
  EXPECT_FALSE(scan_jpeg(cut));
  EXPECT_FALSE(scan_jpeg(fixture("rgb.png")->bytes()));
}

TEST(RasterConversion, OneEntryPerPictureAndInterpolation) {
  auto rgba = decoded("rgba.png", lib::ExchangeFormat::Png);
  ConvertedRaster smooth = convert_raster_image(rgba, true);
  ConvertedRaster plain = convert_raster_image(rgba, false);
  ConvertedRaster again = convert_raster_image(rgba, false);
  ASSERT_TRUE(smooth && plain && again);
  EXPECT_NE(smooth->get(), plain->get());
  EXPECT_EQ(plain->get(), again->get());
  EXPECT_TRUE((*smooth)->interpolate);
  EXPECT_EQ((*plain)->data.size(), 4u * 3 * 3);
  EXPECT_EQ((*plain)->alpha->size(), 4u * 3);

  ConvertedRaster jpeg = convert_raster_image(decoded("photo.jpg", lib::ExchangeFormat::Jpg), false);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ((*jpeg)->encoding, RasterImageData::Jpeg);
  EXPECT_FALSE((*jpeg)->alpha);
}

TEST(RasterConversion, WrittenImagesPassTheChecker) {
  PdfDocument doc(WriterSettings{});
  Surface page = doc.start_page({100, 100, {}, {}});
  auto png = convert_raster_image(decoded("rgba.png", lib::ExchangeFormat::Png), true);
  auto jpeg = convert_raster_image(decoded("cmyk.jpg", lib::ExchangeFormat::Jpg), false);
  ASSERT_TRUE(png && jpeg);
  std::uint32_t a = doc.add_image(*png), b = doc.add_image(*jpeg);
  EXPECT_EQ(doc.add_image(*png), a);
  page.draw_image(a, 40, 30);
  page.draw_image(b, 20, 20);
  page.draw_image(a, 10, 10);
  doc.finish_page();
  auto bytes = doc.finish();
  ASSERT_TRUE(bytes.ok());
  std::string path = testing::write_test_pdf("images.pdf", *bytes);
  EXPECT_EQ(testing::qpdf_check(path).status, 0) << testing::qpdf_check(path).output;
  testing::ToolRun list = testing::run_tool("pdfimages -list " + path);
  ASSERT_EQ(list.status, 0);
  EXPECT_NE(list.output.find("image       4     3  rgb     3   8  image  yes"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("smask       4     3  gray    1   8  image  yes"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("image       8     8  cmyk    4   8  jpeg   no"), std::string::npos) << list.output;
}

}  // namespace
}  // namespace orvel::pdf
