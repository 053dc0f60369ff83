/*
 * Checks how paints and frames become PDF, at two levels. The paint tests call the conversion
 * functions directly and compare numbers; the frame tests build a frame from small shapes, wrap it
 * in a page, run the whole export and search the PDF text for the expected operators. Lengths go
 * in as multiples of kPt or kMm and come out in points. Because operators are matched literally, a
 * change in number format, operator order or line breaks fails these tests even when the page
 * looks the same. The exported files also go through qpdf for a structural check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/frame_drawing.h"
#include "orvel-pdf/item_drawing.h"
#include "orvel-pdf/paint_conversion.h"
#include "pdf_tools.h"
#include "tagged_scene.h"
#include "units.h"
#include "page_of.h"

namespace orvel::pdf {
namespace {

using library::Frame;
using library::FrameItem;
using library::Point;
using library::Rc;
using testing::qpdf_check;
using testing::run_tool;
using testing::write_test_pdf;

using testing::kPt;
using testing::kMm;

// The fourth component is the alpha for RGB. In a CMYK colour the same slot holds the fourth ink,
// so this layout cannot be reused there.
library::Color rgb_color(float r, float g, float b, float a = 1) {
  library::Color c;
  c.process.space = library::ColorSpace::Rgb;
  c.process.c[0] = r;
  c.process.c[1] = g;
  c.process.c[2] = b;
  c.process.c[3] = a;
  return c;
}

library::Paint solid(library::Color c) { return library::Paint(std::move(c)); }

// Width and height may be negative: the rectangle then extends left of or above its origin, which
// several tests rely on. Without a fill the shape only supplies a size.
Rc<library::Shape> rect_shape(double w, double h, std::optional<library::Paint> fill) {
  auto s = utils::make_rc<library::Shape>();
  s->geometry.kind = library::Geometry::Kind::Rect;
  s->geometry.rect = {w, h};
  s->fill = std::move(fill);
  return s;
}

// One page of the frame, drawn through the export, written readable.
std::string export_pages(std::vector<ExportPage> pages, PdfExportOptions options = {},
                         std::vector<ExportHeading> headings = {}) {
  // A failed export is recorded with its first message and gives an empty string, so the caller's
  // later searches fail normally instead of reading a missing value.
  ExportDocument doc;
  doc.pages = std::move(pages);
  doc.headings = std::move(headings);
  auto r = document_to_pdf(doc, options);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : std::string(std::string_view(r.error().front().message)));
  return r.ok() ? std::move(r).value() : std::string();
}

using testing::page_of;

// The frame tests search for operators as plain text, so they need these options; without them the
// streams need not be readable.
PdfExportOptions readable() {
  PdfExportOptions o;
  o.pretty = true;
  return o;
}

// ---- colours and paints ----

TEST(PaintConversion, SolidColoursBecomeDeviceAndSeparationColours) {
  ConvertedColor red = convert_color(rgb_color(1, 0, 0, 0.5f));
  EXPECT_EQ(red.color.space, Color::Rgb);
  EXPECT_EQ(red.color.c[0], 1.0f);
  EXPECT_EQ(red.color.c[1], 0.0f);
  EXPECT_EQ(red.alpha, 128);  // 127.5 rounds away from zero

  // The fourth component is an ink here, not an alpha, so the result must stay fully opaque.
  library::Color cmyk;
  cmyk.process.space = library::ColorSpace::Cmyk;
  cmyk.process.c[0] = 0.2f;
  cmyk.process.c[3] = 0.4f;
  ConvertedColor ink = convert_color(cmyk);
  EXPECT_EQ(ink.color.space, Color::Cmyk);
  EXPECT_EQ(ink.alpha, 255);
  // Components pass through 8 bits: 0.2 x 255 = 51 and 0.4 x 255 = 102, hence the fractions of
  // 255.
  EXPECT_FLOAT_EQ(ink.color.c[0], 51 / 255.0f);
  EXPECT_FLOAT_EQ(ink.color.c[3], 102 / 255.0f);

  struct Case {
    library::SpotColorant::NameKind name;
    Separation::Kind kind;
  } cases[] = {{library::SpotColorant::NameKind::Custom, Separation::Named},
               {library::SpotColorant::NameKind::All, Separation::All},
               {library::SpotColorant::NameKind::None, Separation::None}};
  // The colorant is called Gold in every case, so the separation's kind can only follow name_kind,
  // never the name text.
  for (const Case& c : cases) {
    auto colorant = utils::make_rc<library::SpotColorant>();
    colorant->name_kind = c.name;
    colorant->name = "Gold";
    colorant->fallback = rgb_color(1, 0.8f, 0).process;
    library::Color spot;
    spot.kind = library::ColorKind::Spot;
    spot.colorant = colorant;
    spot.tint = 0.4;
    ConvertedColor sep = convert_color(spot);
    ASSERT_EQ(sep.color.space, Color::SeparationSpace);
    // A separation has one component, the tint: 0.4 x 255 = 102. The fallback's green is rounded
    // the same way, 0.8 x 255 = 204.
    EXPECT_FLOAT_EQ(sep.color.c[0], 102 / 255.0f);
    EXPECT_EQ(sep.alpha, 255);
    EXPECT_EQ(sep.color.separation->kind, c.kind);
    EXPECT_EQ(sep.color.separation->fallback_space, Color::Rgb);
    EXPECT_FLOAT_EQ(sep.color.separation->fallback[1], 204 / 255.0f);
  }
}

// Red at offset 0 to blue at 1. The default mixing space is Oklab, which the subdivision test
// below depends on to get extra stops.
Rc<library::GradientRecord> gradient(library::GradientRecord::Kind kind, double degrees,
                                     library::ColorSpace space = library::ColorSpace::Oklab) {
  auto g = utils::make_rc<library::GradientRecord>();
  g->kind = kind;
  g->angle.rad = degrees * M_PI / 180;
  g->space = space;
  g->stops = {{rgb_color(1, 0, 0), {0}}, {rgb_color(0, 0, 1), {1}}};
  return g;
}

std::shared_ptr<const Gradient> convert_gradient(const Rc<library::GradientRecord>& g, const library::Shape* shape,
                                                 bool for_text = false) {
  ExportContext ctx;
  // The 300 x 400pt size is the container that a gradient falls back to when no shape is given.
  DrawState state{{}, {}, {300 * kPt, 400 * kPt}};
  auto r = convert_paint(ctx, library::Paint(g), for_text, state, shape, false);
  EXPECT_TRUE(r.ok());
  // Throws if the converted paint is not a gradient, which ends the calling test.
  return std::get<std::shared_ptr<const Gradient>>(r.value().paint);
}

TEST(PaintConversion, LinearGradientsFitTheirBox) {
  auto box = rect_shape(200 * kPt, 100 * kPt, std::nullopt);
  // End points lie in a unit box that the transform scales to 200 x 100pt. At 45 degrees the bands
  // must stay at 45 degrees after that uneven scaling, so the axis in the unit box runs along (2,
  // 1). Projecting the far corner (1, 1) onto it gives 3/5 x (2, 1) = (1.2, 0.6), so the last
  // colour just reaches that corner. At 135 degrees the same sum starts from (1, 0): adding (-1.2,
  // 0.6) gives (-0.2, 0.6).
  struct Case {
    double degrees;
    float x0, y0, x1, y1;
  } cases[] = {{0, 0, 0, 1, 0}, {45, 0, 0, 1.2f, 0.6f}, {135, 1, 0, -0.2f, 0.6f}};
  for (const Case& c : cases) {
    auto g = convert_gradient(gradient(library::GradientRecord::Kind::Linear, c.degrees), box.get());
    EXPECT_NEAR(g->x0, c.x0, 1e-5) << c.degrees;
    EXPECT_NEAR(g->y0, c.y0, 1e-5) << c.degrees;
    EXPECT_NEAR(g->x1, c.x1, 1e-5) << c.degrees;
    EXPECT_NEAR(g->y1, c.y1, 1e-5) << c.degrees;
    EXPECT_EQ(g->transform.sx, 200);
    EXPECT_EQ(g->transform.sy, 100);
    EXPECT_EQ(g->transform.tx, 0);
  }

  // A horizontal line has a box 1pt high; a rectangle drawn leftwards
  // carries the gradient from its right edge.
  auto line = utils::make_rc<library::Shape>();
  line->geometry.kind = library::Geometry::Kind::Line;
  line->geometry.line_to = {50 * kPt, 0};
  auto on_line = convert_gradient(gradient(library::GradientRecord::Kind::Linear, 0), line.get());
  EXPECT_EQ(on_line->transform.sx, 50);
  EXPECT_EQ(on_line->transform.sy, 1);
  auto leftwards = rect_shape(-100 * kPt, 20 * kPt, std::nullopt);
  auto back = convert_gradient(gradient(library::GradientRecord::Kind::Linear, 0), leftwards.get());
  EXPECT_EQ(back->transform.sx, -100);
  EXPECT_EQ(back->transform.tx, 0);

  // Text without a placement fills its container: here the page.
  auto on_text = convert_gradient(gradient(library::GradientRecord::Kind::Linear, 0), nullptr, true);
  EXPECT_EQ(on_text->transform.sx, 300);
  EXPECT_EQ(on_text->transform.sy, 400);
}

TEST(PaintConversion, StopsAreSubdividedWhereTheWriterWouldStray) {
  using Kind = library::GradientRecord::Kind;
  // Both stops are the same red, so no colour mixing calls for extra stops. The ones that remain
  // come from splitting the circle at quarter turns.
  auto conic_same = gradient(Kind::Conic, 0);
  conic_same->stops[1].color = rgb_color(1, 0, 0);
  std::vector<float> offsets;
  for (const GradientStop& s : gradient_writer_stops(*conic_same)) offsets.push_back(s.offset);
  EXPECT_EQ(offsets, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));

  // 201 stops bound 200 intervals around the circle. The two linear gradients after it, in RGB and
  // linear RGB, keep just their own two stops.
  EXPECT_EQ(gradient_writer_stops(*gradient(Kind::Conic, 0, library::ColorSpace::Oklch)).size(), 201u);
  EXPECT_EQ(gradient_writer_stops(*gradient(Kind::Linear, 0, library::ColorSpace::Rgb)).size(), 2u);
  EXPECT_EQ(gradient_writer_stops(*gradient(Kind::Linear, 0, library::ColorSpace::LinearRgb)).size(), 2u);

  // Red to blue in Oklab strays far from the sRGB average: extra stops, at
  // most 63 per interval, in order.
  auto oklab = gradient_writer_stops(*gradient(Kind::Linear, 0));
  EXPECT_GT(oklab.size(), 2u);
  // 65 is the two original stops plus the limit of 63 between them.
  EXPECT_LE(oklab.size(), 65u);
  for (std::size_t i = 1; i < oklab.size(); ++i) EXPECT_LT(oklab[i - 1].offset, oklab[i].offset);

  // Weights 0 and 0 sum to nothing that could be divided by, so the mix must return an error
  // rather than a colour.
  auto mixed = mix_two_colors(rgb_color(1, 0, 0), 0, rgb_color(0, 0, 1), 0, *gradient(Kind::Linear, 0));
  ASSERT_FALSE(mixed.ok());
  EXPECT_EQ(mixed.error(), "sum of weights must be positive");
}

// ---- frames and shapes ----

std::string between(const std::string& s, const std::string& from, const std::string& to) {
  // Gives an empty string when the start marker is missing, and everything up to the end of the
  // text when only the end marker is.
  std::size_t a = s.find(from);
  if (a == std::string::npos) return "";
  std::size_t b = s.find(to, a + from.size());
  return s.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

TEST(FrameDrawing, PageFillCoversTheBleedAndItemsStartInside) {
  Frame f(library::Size{100 * kPt, 50 * kPt});
  library::push_frame_item(f, {}, FrameItem::shape(rect_shape(10 * kPt, 10 * kPt, solid(rgb_color(0, 0, 1)))));
  ExportPage page = page_of(std::move(f));
  // 3mm is 8.503937pt. Bleed on both sides makes the media box 100 + 2 x 8.503937 = 117.00787 wide
  // and 67.00787 high, and moves the items in by 8.503937.
  page.bleed_left = page.bleed_top = page.bleed_right = page.bleed_bottom = 3 * kMm;
  page.fill = solid(rgb_color(1, 1, 0));
  std::string pdf = export_pages({page}, readable());
  EXPECT_EQ(qpdf_check(write_test_pdf("fill-bleed.pdf", pdf)).status, 0);
  // The fill: the whole media box from the corner; the item: 3mm in.
  EXPECT_NE(pdf.find("q 1 0 0 1 0 0 cm\n1 1 0 rg\n/Gs0 gs\n0 0 117.00787 67.00787 re\nf\n"), std::string::npos)
      << pdf;
  EXPECT_NE(pdf.find("q 1 0 0 1 8.503937 8.503937 cm\n0 0 1 rg\n"), std::string::npos);
}

// Matches do not overlap, since the search resumes after each one. The text looked for must not be
// empty, or the search would never move forward.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Tagged, a background artifact gets the page's box under PDF 1.7 and none
// under PDF 2.0, and one left open at a page's end starts again on the
// next. The page fill alone is a shape without a box, so under PDF 1.7 it
// becomes another artifact.
TEST(FrameDrawing, BackgroundArtifactsTakeThePageBoxOnlyUnderPdf17AndRunOnAcrossPages) {
  library::Value artifact =
      library::artifact_content(library::ArtifactKind::Background, library::text_element_content("x"));
  // The location is set before the loop, so the start and end tags made from this value carry the
  // same one.
  library::make_content_unique(artifact)->location = library::Location{{0x51, 0x7a67}};
  for (PdfVersion version : {PdfVersion::Pdf17, PdfVersion::Pdf20}) {
    SCOPED_TRACE(static_cast<int>(version));
    const bool pdf17 = version == PdfVersion::Pdf17;
    Frame first(library::Size{100 * kPt, 50 * kPt}), second(library::Size{100 * kPt, 50 * kPt});
    // The start tag goes on the first page and its end tag on the second, so the artifact is still
    // open at the page break.
    library::push_frame_item(first, {}, testing::element_tag(artifact, library::Tag::Kind::Start));
    library::push_frame_item(first, {}, FrameItem::shape(rect_shape(10 * kPt, 10 * kPt, solid(rgb_color(0, 0, 1)))));
    library::push_frame_item(second, {}, FrameItem::shape(rect_shape(10 * kPt, 10 * kPt, solid(rgb_color(0, 0, 1)))));
    library::push_frame_item(second, {}, testing::element_tag(artifact, library::Tag::Kind::End));
    // Only the first page gets a fill. That adds one run to the element's two: three background
    // runs under PDF 2.0, but two plus a plain one under PDF 1.7.
    ExportPage filled = page_of(std::move(first));
    filled.fill = solid(rgb_color(1, 1, 0));
    PdfExportOptions options = readable();
    options.tagged = true;
    options.version = version;
    std::string pdf = export_pages({filled, page_of(std::move(second))}, options);
    EXPECT_EQ(qpdf_check(write_test_pdf("background-artifacts.pdf", pdf)).status, 0);
    const std::string background =
        pdf17 ? "/Artifact <</Type /Background /BBox [0 0 100 50 ]>> BDC\n" : "/Artifact <</Type /Background>> BDC\n";
    // The fill's run, then the element's run on each page; a box only
    // under PDF 1.7, where the fill's run has none and so another type.
    EXPECT_EQ(count_of(pdf, background), pdf17 ? 2u : 3u) << pdf;
    EXPECT_EQ(count_of(pdf, "/Artifact BMC\n"), pdf17 ? 1u : 0u) << pdf;
    // The second page's run starts before anything is drawn on it.
    std::string page_two = between(pdf.substr(pdf.find("endstream")), "stream\n", "endstream");
    // The text was cut after the first endstream, so this relies on the two pages' content being
    // the first two streams in the file. A missing run also fails here, because npos is not less
    // than any position.
    EXPECT_LT(page_two.find(background), page_two.find(" re\n")) << page_two;
  }
}

TEST(FrameDrawing, GroupsClipOnlyWithARealPathAndShapesFollowTheirSigns) {
  Frame inner(library::Size{20 * kPt, 20 * kPt});
  // With no fill and a stroke of zero thickness, this shape must leave no stroke operator in the
  // content.
  auto stroked_only = rect_shape(5 * kPt, 5 * kPt, std::nullopt);
  stroked_only->stroke = library::default_fixed_stroke();
  stroked_only->stroke->thickness = 0;  // a 0pt stroke alone draws nothing
  library::push_frame_item(inner, {}, FrameItem::shape(stroked_only));
  // The negative width must come out as a positive one from a shifted corner: x -50, width 50. The
  // group sits at x = 60, so the shape still lands on the page, from 10 to 60pt.
  library::push_frame_item(inner, {}, FrameItem::shape(rect_shape(-50 * kPt, 20 * kPt, solid(rgb_color(0, 1, 0)))));
  // A lone move encloses no area. Written as a clip it would hide the whole group, so the export
  // has to leave the clip out.
  library::Curve one_move;
  one_move.items.push_back({library::CurveItem::Kind::Move, {{1, 1}, {}, {}}});
  library::clip_frame(inner, one_move);

  Frame page_frame(library::Size{200 * kPt, 200 * kPt});
  library::push_frame_item(page_frame, {60 * kPt, 0}, FrameItem::group(library::GroupItem(inner)));
  std::string pdf = export_pages({page_of(std::move(page_frame))}, readable());
  EXPECT_EQ(qpdf_check(write_test_pdf("clip-signs.pdf", pdf)).status, 0);
  // Takes the first stream in the file as the page's content. Were it empty, the two checks for
  // absence would pass, but the search for the rectangle would still fail.
  std::string content = between(pdf, "stream\n", "endstream");
  EXPECT_EQ(content.find("W n"), std::string::npos) << content;
  EXPECT_EQ(content.find(" S\n"), std::string::npos);
  EXPECT_NE(content.find("-50 0 50 20 re\nf\n"), std::string::npos) << content;

  library::Curve square;
  using K = library::CurveItem::Kind;
  // The curve ends with two closes in a row; curve_to_path has to accept the repeated one, and the
  // curve still counts as drawable.
  square.items = {{K::Move, {{0, 0}, {}, {}}}, {K::Line, {{10 * kPt, 0}, {}, {}}}, {K::Line, {{10 * kPt, 10 * kPt}, {}, {}}},
                  {K::Close, {}}, {K::Close, {}}};
  Path p;
  curve_to_path(square, p);
  EXPECT_TRUE(curve_is_drawable(square));
  EXPECT_FALSE(curve_is_drawable(one_move));
}

TEST(FrameDrawing, GradientsAndSpotsWriteShadingsAndSeparations) {
  Frame f(library::Size{300 * kPt, 300 * kPt});
  using Kind = library::GradientRecord::Kind;
  double x = 0;
  // One square per gradient kind, 90pt wide and placed every 100pt, so the three do not overlap.
  for (Kind k : {Kind::Linear, Kind::Radial, Kind::Conic}) {
    library::push_frame_item(f, {x, 0}, FrameItem::shape(rect_shape(90 * kPt, 90 * kPt, library::Paint(gradient(k, 30)))));
    x += 100 * kPt;
  }
  auto colorant = utils::make_rc<library::SpotColorant>();
  colorant->name_kind = library::SpotColorant::NameKind::Custom;
  colorant->name = "Pantone 871 C";
  colorant->fallback = rgb_color(0.6f, 0.5f, 0.3f).process;
  library::Color spot;
  spot.kind = library::ColorKind::Spot;
  spot.colorant = colorant;
  spot.tint = 0.4;
  library::push_frame_item(f, {0, 100 * kPt}, FrameItem::shape(rect_shape(50 * kPt, 50 * kPt, solid(spot))));
  std::string path = write_test_pdf("paints.pdf", export_pages({page_of(std::move(f))}, readable()));
  auto check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;
  std::ifstream in(path, std::ios::binary);
  std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Linear, radial and conic gradients should give the axial (2), radial (3) and function-based
  // (1) shadings, and type 4 is the PostScript calculator function. A space in a PDF name is
  // written #20, and the tint appears as the operand of scn.
  for (const char* needle : {"/ShadingType 2", "/ShadingType 3", "/ShadingType 1", "/FunctionType 4", "/Separation",
                             "/Pantone#20871#20C", "0.4 scn"}) {
    EXPECT_NE(pdf.find(needle), std::string::npos) << needle;
  }
  // Every page renders without complaint.
  auto render = run_tool("pdftoppm -r 20 -png '" + path + "' '" + path + "-render'");
  EXPECT_EQ(render.status, 0) << render.output;
  // A zero exit status is not enough: the renderer must also print nothing.
  EXPECT_EQ(render.output, "");
}

}  // namespace
}  // namespace orvel::pdf
