#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "../src/writer/srgb_profile.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/visualize/image/raster.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/export_context.h"
#include "orvel-pdf/image_drawing.h"
#include "orvel-pdf/raster_pixel_source.h"
#include "orvel-pdf/tags/tag_drawing.h"
#include "orvel-utils/parallel.h"
#include "pdf_tools.h"
#include "support/test_paths.h"
#include "units.h"

namespace orvel::pdf {
namespace {

namespace lib = library;
using Layout = lib::DecodedRaster::Layout;

lib::Rc<lib::ByteSource> fixture(const std::string& name) {
  std::string path = support::test_dir("/../../orvel-library/tests/fixtures/images/") + name;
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

lib::Rc<lib::RasterImage> in_memory(lib::DecodedRaster px, bool with_profile) {
  auto raster = utils::make_rc<lib::RasterImage>();
  raster->format = lib::RasterFormat::of(lib::ExchangeFormat::Png);
  raster->pixels = utils::make_rc<lib::DecodedRaster>(std::move(px));
  raster->data = lib::byte_vector(std::vector<uint8_t>(raster->pixels->samples));
  if (with_profile) {
    const std::string& icc = srgb_icc_profile();
    raster->icc = lib::byte_vector(std::vector<uint8_t>(icc.begin(), icc.end()));
  }
  return raster;
}

// What the writer gets of a raster other than a JPEG: 8-bit colour and
// alpha of the right sizes, the profile only where the samples are the
// file's own 8 bits, and an 8-bit gray or RGB picture's samples shared.
TEST(RasterPixelSource, ChannelsAndProfiles) {
  struct Case {
    const char* name;
    Layout layout;
    std::size_t colour, alpha;  // bytes a pixel; alpha 0: none
    bool keeps_profile, shared;
  };
  const Case cases[] = {
      {"rgb8", Layout::Rgb8, 3, 0, true, true},         {"rgba8", Layout::Rgba8, 3, 1, true, false},
      {"gray8", Layout::Gray8, 1, 0, false, true},      {"rgb16", Layout::Rgb16, 3, 0, false, false},
      {"graya16", Layout::GrayAlpha16, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t w = 3, h = 2;
    std::size_t bytes = w * h * lib::DecodedRaster::channels(c.layout) * lib::DecodedRaster::bytes_per_sample(c.layout);
    std::vector<uint8_t> samples(bytes);
    for (std::size_t i = 0; i < bytes; ++i) samples[i] = static_cast<uint8_t>(i * 7);
    auto raster = in_memory(pixels(c.layout, w, h, std::move(samples)), true);
    RasterPixelSource source(raster);
    // An sRGB profile describes RGB samples, not gray ones.
    EXPECT_EQ(source.icc_profile().has_value(), c.keeps_profile);
    std::string_view colour = source.color_channel()->raw();
    EXPECT_EQ(colour.size(), w * h * c.colour);
    EXPECT_EQ(colour.data() == reinterpret_cast<const char*>(raster->pixels->samples.data()), c.shared);
    if (c.alpha == 0) {
      EXPECT_FALSE(source.alpha_channel());
    } else {
      ASSERT_TRUE(source.alpha_channel());
      EXPECT_EQ(source.alpha_channel()->raw().size(), w * h);
    }
  }
}

// The colour channel and its Flate form are made once, whichever threads
// ask first, and the Flate form reads back as the samples.
TEST(RasterPixelSource, ChannelsAreMadeOnceForEveryThread) {
  const uint32_t w = 700, h = 400;  // large enough to be compressed in chunks
  std::vector<uint8_t> samples(std::size_t{w} * h * 8);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>((i / 8) % 251 + (i % 8) * 3);
  RasterPixelSource source(in_memory(pixels(Layout::Rgba16, w, h, std::move(samples)), false));
  auto colour = source.color_channel();
  std::vector<std::string_view> raw(8), flate(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      flate[i] = colour->flate();
      raw[i] = colour->raw();
    });
  for (auto& t : threads) t.join();
  for (std::size_t i = 1; i < 8; ++i) {
    EXPECT_EQ(raw[i].data(), raw[0].data());
    EXPECT_EQ(flate[i].data(), flate[0].data());
  }
  ASSERT_EQ(raw[0].size(), std::size_t{w} * h * 3);
  std::string back(raw[0].size(), '\0');
  uLongf size = static_cast<uLongf>(back.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size, reinterpret_cast<const Bytef*>(flate[0].data()),
                       static_cast<uLong>(flate[0].size())),
            Z_OK);
  EXPECT_EQ(size, raw[0].size());
  EXPECT_TRUE(back == raw[0]);
}

// Large data is compressed in chunks on the pool into one zlib stream with
// the same bytes however many jobs run; small data in one piece.
TEST(FlateCompress, ChunksMakeOneStreamWhateverTheJobs) {
  for (std::size_t n : {std::size_t{1000}, std::size_t{3} * 1024 * 1024 + 17}) {
    SCOPED_TRACE(n);
    std::string data(n, '\0');
    uint32_t x = 12345;
    for (char& c : data) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>((x >> 24) % 16 + 'a');  // compressible, not trivially
    }
    std::string pooled = flate_compress(data), serial;
    {
      utils::SerialJobs one;
      serial = flate_compress(data);
    }
    EXPECT_TRUE(pooled == serial);
    std::string back(n, '\0');
    uLongf size = static_cast<uLongf>(n);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size, reinterpret_cast<const Bytef*>(pooled.data()),
                         static_cast<uLong>(pooled.size())),
              Z_OK);
    EXPECT_EQ(size, n);
    EXPECT_TRUE(back == data);
    EXPECT_LT(pooled.size(), n * 2 / 3);
  }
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
  EXPECT_EQ((*plain)->samples->raw().size(), 4u * 3 * 3);
  EXPECT_EQ((*plain)->alpha->raw().size(), 4u * 3);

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

// ---- image items on a page ----

using testing::kPt;

// One export's context around a readable writer, tagged unless told not.
struct Scene {
  explicit Scene(bool tagged = true, bool ua1 = false)
      : options(make_options(tagged, ua1)), doc(make_settings(tagged)), tags(TagTreeBuilder(options)) {
    ctx.options = &options;
    ctx.writer = &doc;
    if (tagged) ctx.tags = &tags;
  }
  static PdfExportOptions make_options(bool tagged, bool ua1) {
    PdfExportOptions o;
    o.tagged = tagged;
    o.standards.ua1 = ua1;
    return o;
  }
  static WriterSettings make_settings(bool tagged) {
    WriterSettings s;
    s.tagged = tagged;
    s.pretty = true;
    return s;
  }
  // A page's context (a tiling's without a page) at a translation in points.
  static FrameContext frame(std::optional<std::uint32_t> page, double x = 0, double y = 0) {
    FrameContext fc;
    fc.page = page;
    DrawState st;
    st.transform = lib::Transform::translate(x * kPt, y * kPt);
    fc.states.push_back(st);
    return fc;
  }
  library::SourceResult<void> draw(FrameContext& fc, Surface& surface, lib::Rc<lib::Image> image, double w, double h,
                                   lib::SpanBits span) {
    auto item = utils::make_rc<lib::ImageItem>();
    item->image = std::move(image);
    item->size = {w * kPt, h * kPt};
    item->span = span;
    return draw_image_item(fc, *item, surface, ctx);
  }
  // The file, its streams left readable.
  std::string finish() {
    auto bytes = doc.finish();
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? *bytes : std::string();
  }

  PdfExportOptions options;
  PdfDocument doc;
  TagState tags;
  ExportContext ctx;
};

lib::Rc<lib::Image> picture(lib::Rc<lib::RasterImage> raster, std::optional<lib::ImageScaling> scaling = {},
                            std::optional<std::string> alt = {}) {
  auto image = utils::make_rc<lib::Image>();
  image->raster = std::move(raster);
  image->scaling = scaling;
  if (alt) image->alt = lib::Str(*alt);
  return image;
}

std::size_t count_disjoint(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// Only an explicit smooth scaling interpolates; auto and pixelated share
// one uninterpolated image. Every item's span is recorded, the first span
// per writer image kept.
TEST(ImageItems, ScalingChoosesInterpolationAndSpansAreRecorded) {
  Scene scene(false);
  auto rgb = decoded("rgb.png", lib::ExchangeFormat::Png);
  Surface page = scene.doc.start_page({200, 100, {}, {}});
  FrameContext fc = Scene::frame(0);
  const std::pair<std::optional<lib::ImageScaling>, lib::SpanBits> items[] = {
      {std::nullopt, 11}, {lib::ImageScaling::Pixelated, 12}, {lib::ImageScaling::Smooth, 13}, {std::nullopt, 14}};
  for (const auto& [scaling, span] : items) ASSERT_TRUE(scene.draw(fc, page, picture(rgb, scaling), 20, 10, span).ok());
  scene.doc.finish_page();
  EXPECT_EQ(scene.ctx.image_spans, (std::set<std::uint64_t>{11, 12, 13, 14}));
  ASSERT_EQ(scene.ctx.image_first_span.size(), 2u);
  EXPECT_EQ(scene.ctx.image_first_span.begin()->second, 11u);
  EXPECT_EQ(std::next(scene.ctx.image_first_span.begin())->second, 13u);
  std::string pdf = scene.finish();
  EXPECT_EQ(count_disjoint(pdf, "/Subtype /Image"), 2u);
  EXPECT_EQ(count_disjoint(pdf, "/Interpolate true"), 1u);
  EXPECT_EQ(count_disjoint(pdf, " Do\n"), 4u);
}

// Only a JPEG is turned by its EXIF orientation: the decoders have already
// turned other formats' pixels, so a PNG's recorded orientation is left
// alone. A quarter turn draws a 200 x 100pt item's picture 100 x 200pt.
TEST(ImageItems, OnlyJpegsAreTurnedByTheirOrientation) {
  auto turned = [](const std::string& name, lib::ExchangeFormat format) {
    auto raster = utils::make_rc<lib::RasterImage>(*decoded(name, format));
    raster->exif_orientation = 6;
    return raster;
  };
  Scene scene(false);
  Surface page = scene.doc.start_page({300, 300, {}, {}});
  FrameContext fc = Scene::frame(0);
  ASSERT_TRUE(scene.draw(fc, page, picture(turned("photo.jpg", lib::ExchangeFormat::Jpg)), 200, 100, 51).ok());
  ASSERT_TRUE(scene.draw(fc, page, picture(turned("rgb.png", lib::ExchangeFormat::Png)), 200, 100, 52).ok());
  scene.doc.finish_page();
  std::string pdf = scene.finish();
  ASSERT_EQ(count_disjoint(pdf, " Do\n"), 2u);
  // The JPEG: (x, y) goes to (200 - y, x), and its picture is 100 x 200pt.
  EXPECT_NE(pdf.find("q 0 1 -1 0 200 0 cm\nq 100 0 0 -200 0 200 cm\n/Im0 Do"), std::string::npos) << pdf;
  // The PNG: no turn, drawn at the item's own size.
  EXPECT_NE(pdf.find("q 1 0 0 1 0 0 cm\nq 200 0 0 -100 0 100 cm\n/Im1 Do"), std::string::npos) << pdf;
}

// A JPEG whose header cannot be read fails at its own span each time it is
// drawn, with every push undone and its tagged run ended; other pictures
// of the page are drawn.
TEST(ImageItems, AJpegTheWriterCannotReadFailsAtItsSpanEveryTime) {
  Scene scene;
  auto broken = utils::make_rc<lib::RasterImage>();
  const std::vector<uint8_t> bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x40, 0x00};
  broken->data = lib::byte_vector(bytes);
  broken->format = lib::RasterFormat::of(lib::ExchangeFormat::Jpg);
  Surface page = scene.doc.start_page({200, 100, {}, {}});
  FrameContext fc = Scene::frame(0);
  for (lib::SpanBits span : {21u, 22u}) {
    auto r = scene.draw(fc, page, picture(broken), 20, 10, span);
    ASSERT_FALSE(r.ok());
    ASSERT_EQ(r.error().size(), 1u);
    EXPECT_EQ(r.error()[0].span, span);
    EXPECT_EQ(std::string_view(r.error()[0].message), "failed to process image (truncated JPEG segment)");
  }
  ASSERT_TRUE(scene.draw(fc, page, picture(decoded("rgb.png", lib::ExchangeFormat::Png)), 20, 10, 23).ok());
  scene.doc.finish_page();  // refuses unbalanced pushes and open runs
  EXPECT_EQ(scene.ctx.image_spans.size(), 3u);
  const TagGroup& root = scene.tags.tree.groups.get(scene.tags.current());
  EXPECT_EQ(root.children.size(), 3u);  // the failed items' runs stay, empty
  std::string pdf = scene.finish();
  EXPECT_EQ(count_disjoint(pdf, "/Figure <</MCID"), 3u);
  EXPECT_EQ(count_disjoint(pdf, "EMC"), 3u);
  EXPECT_EQ(count_disjoint(pdf, " Do\n"), 1u);
}

// A zero or non-finite size draws nothing, but the run opened for the item
// still ends; inside a tiling no run is opened at all.
TEST(ImageItems, EmptyItemsAndTilingsOpenOrDrawNothingExtra) {
  Scene scene;
  auto rgb = decoded("rgb.png", lib::ExchangeFormat::Png);
  Surface page = scene.doc.start_page({200, 100, {}, {}});
  FrameContext fc = Scene::frame(0);
  ASSERT_TRUE(scene.draw(fc, page, picture(rgb, {}, "empty"), 0, 10, 31).ok());
  ASSERT_TRUE(scene.draw(fc, page, picture(rgb), 10, std::nan(""), 32).ok());
  FrameContext tiling = Scene::frame(std::nullopt);
  ASSERT_TRUE(scene.draw(tiling, page, picture(rgb), 10, 10, 33).ok());
  scene.doc.finish_page();
  EXPECT_EQ(scene.tags.tree.groups.get(scene.tags.current()).children.size(), 2u);
  std::string pdf = scene.finish();
  EXPECT_EQ(count_disjoint(pdf, "/Figure <</MCID"), 2u);
  EXPECT_EQ(count_disjoint(pdf, "EMC"), 2u);
  EXPECT_EQ(count_disjoint(pdf, " Do\n"), 1u);  // the tiling's picture only
}

// Under PDF/UA-1 a picture widens the box its group collects, in page
// space through the current transform; drawn again on another page it
// leaves the box spanning pages. Without PDF/UA-1, and in a tiling, no box
// is touched.
TEST(ImageItems, PicturesWidenTheCollectedBoxUntilItSpansPages) {
  for (bool ua1 : {true, false}) {
    SCOPED_TRACE(ua1);
    Scene scene(true, ua1);
    std::uint32_t box = scene.tags.tree.bboxes.push({});
    scene.tags.top().bboxes.push_back(box);
    auto rgb = decoded("rgb.png", lib::ExchangeFormat::Png);
    {
      Surface page = scene.doc.start_page({200, 100, {}, {}});
      FrameContext fc = Scene::frame(0, 30, 40);
      ASSERT_TRUE(scene.draw(fc, page, picture(rgb), 20, 10, 41).ok());
      FrameContext tiling = Scene::frame(std::nullopt, 150, 80);
      ASSERT_TRUE(scene.draw(tiling, page, picture(rgb), 20, 10, 42).ok());
      scene.doc.finish_page();
    }
    const BBoxAccumulator& acc = scene.tags.tree.bboxes.get(box);
    if (!ua1) {
      EXPECT_FALSE(acc.box);
      continue;
    }
    ASSERT_TRUE(acc.box);
    EXPECT_EQ(acc.box->page, 0u);
    EXPECT_DOUBLE_EQ(acc.box->min_x, 30 * kPt);
    EXPECT_DOUBLE_EQ(acc.box->min_y, 40 * kPt);
    EXPECT_DOUBLE_EQ(acc.box->max_x, 50 * kPt);
    EXPECT_DOUBLE_EQ(acc.box->max_y, 50 * kPt);
    {
      Surface page = scene.doc.start_page({200, 100, {}, {}});
      FrameContext fc = Scene::frame(1);
      ASSERT_TRUE(scene.draw(fc, page, picture(rgb), 20, 10, 43).ok());
      scene.doc.finish_page();
    }
    EXPECT_TRUE(acc.multi_page);
    EXPECT_FALSE(acc.box);
  }
}

}  // namespace
}  // namespace orvel::pdf
