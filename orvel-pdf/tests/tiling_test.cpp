#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "orvel-library/layout/frame.h"
#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/export_context.h"
#include "orvel-pdf/frame_drawing.h"
#include "orvel-pdf/item_drawing.h"
#include "orvel-pdf/tags/tag_drawing.h"
#include "pdf_tools.h"
#include "tagged_scene.h"
#include "units.h"
#include "count.h"

namespace orvel::pdf {
namespace {

using library::Frame;
using library::FrameItem;
using library::Rc;
using testing::qpdf_check;
using testing::write_test_pdf;

using testing::kPt;

library::Paint red() {
  library::Color c;
  c.process.space = library::ColorSpace::Rgb;
  c.process.c[0] = 1;
  c.process.c[1] = 0;
  c.process.c[2] = 0;
  c.process.c[3] = 1;
  return library::Paint(c);
}

Rc<library::Shape> rect(double w_pt, double h_pt, std::optional<library::Paint> fill) {
  auto s = utils::make_rc<library::Shape>();
  s->geometry.kind = library::Geometry::Kind::Rect;
  s->geometry.rect = {w_pt * kPt, h_pt * kPt};
  s->fill = std::move(fill);
  return s;
}

// A tile of `size` points holding `cell`, repeated every size + spacing.
library::Paint tiling(Frame cell, double size, double spacing, double offset_x = 0) {
  auto t = utils::make_rc<library::TilingRecord>();
  t->frame = std::make_shared<const Frame>(std::move(cell));
  t->size[0] = t->size[1] = size * kPt;
  t->spacing[0] = t->spacing[1] = spacing * kPt;
  t->offset[0] = offset_x * kPt;
  t->relative = library::TilingRecord::Relative::Self;
  return library::Paint(t);
}

// A red 10pt square filling its tile, with a link over it.
Frame red_tile() {
  Frame cell(library::Size{10 * kPt, 10 * kPt});
  library::push_frame_item(cell, {}, FrameItem::shape(rect(10, 10, red())));
  auto link = utils::make_rc<library::LinkItem>();
  link->dest.kind = library::Destination::Kind::Url;
  link->dest.url = "https://example.org/tile";
  link->area = {10 * kPt, 10 * kPt};
  library::push_frame_item(cell, {}, FrameItem::link(link));
  return cell;
}

library::SourceResult<std::string> export_frame(Frame f, PdfExportOptions options,
                                               std::optional<std::string> title = std::nullopt) {
  ExportDocument doc;
  doc.info.title = std::move(title);
  ExportPage page;
  page.width = f.size.x;
  page.height = f.size.y;
  page.frame = std::move(f);
  doc.pages.push_back(std::move(page));
  options.pretty = true;
  return document_to_pdf(doc, options);
}

using testing::count;

bool is_red(long rgb) { return rgb >= 0 && (rgb >> 16) > 200 && ((rgb >> 8) & 255) < 60 && (rgb & 255) < 60; }
bool is_white(long rgb) { return rgb >= 0 && (rgb >> 16) > 240 && ((rgb >> 8) & 255) > 240 && (rgb & 255) > 240; }

TEST(Tilings, CellsRepeatByTileAndSpacingInFillsStrokesAndOtherCells) {
  Frame page(library::Size{300 * kPt, 100 * kPt});
  // A fill whose tiles start 5pt in: red at 5-15, 20-30, ...
  library::push_frame_item(page, {}, FrameItem::shape(rect(90, 90, tiling(red_tile(), 10, 5, 5))));
  // A 10pt stroke painted with the tiling, the inside left empty.
  auto stroked = rect(90, 90, std::nullopt);
  stroked->stroke = library::default_fixed_stroke();
  stroked->stroke->thickness = 10 * kPt;
  stroked->stroke->paint = tiling(red_tile(), 10, 5);
  library::push_frame_item(page, {100 * kPt, 0}, FrameItem::shape(stroked));
  // A 30pt tile whose 20pt square is filled with the red tiling.
  Frame outer(library::Size{30 * kPt, 30 * kPt});
  library::push_frame_item(outer, {}, FrameItem::shape(rect(20, 20, tiling(red_tile(), 10, 5))));
  library::push_frame_item(page, {200 * kPt, 0}, FrameItem::shape(rect(90, 90, tiling(std::move(outer), 30, 0))));

  auto bytes = export_frame(std::move(page), {});
  ASSERT_TRUE(bytes.ok());
  const std::string& pdf = bytes.value();
  const std::string path = write_test_pdf("tilings.pdf", pdf);
  auto check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(count(pdf, "/PatternType 1"), 4u) << pdf;
  EXPECT_EQ(count(pdf, "/XStep 15"), 3u);
  EXPECT_NE(pdf.find("/Pattern CS"), std::string::npos);
  EXPECT_EQ(pdf.find("/Annots"), std::string::npos);  // a link in a tile makes no annotation

  const testing::Pixmap px = testing::render_page(path, 72);  // one pixel a point
  ASSERT_EQ(px.width, 300);
  struct Probe {
    int x, y;
    bool red;
  };
  const Probe probes[] = {
      // The offset fill.
      {2, 7, false}, {7, 7, true}, {17, 7, false}, {22, 7, true}, {7, 12, false}, {22, 22, true},
      // The stroke, on the left edge at y 50 (50 mod 15 is in a tile).
      {101, 50, true}, {97, 50, false}, {140, 50, false}, {101, 57, false},
      // The tiling inside a tiling's cell.
      {205, 5, true}, {212, 5, false}, {225, 5, false}, {232, 5, true}, {235, 35, true}, {245, 25, false},
  };
  for (const Probe& p : probes) {
    const long rgb = px.at(p.x, p.y);
    EXPECT_TRUE(p.red ? is_red(rgb) : is_white(rgb)) << "at " << p.x << ", " << p.y << ": " << std::hex << rgb;
  }
}

TEST(Tilings, TaggedCellIsOneBackgroundArtifactAndItsLinksFailUnderUa1) {
  auto scene = [] {
    Frame page(library::Size{100 * kPt, 100 * kPt});
    library::push_frame_item(page, {}, FrameItem::shape(rect(50, 50, tiling(red_tile(), 10, 5))));
    return page;
  };
  // A tile drawn leftwards has no usable box: an artifact of no type
  // under PDF 1.7.
  auto leftwards = utils::make_rc<library::TilingRecord>(
      **tiling(red_tile(), 10, 5).tiling());
  leftwards->size[0] = -10 * kPt;
  Frame both = scene();
  library::push_frame_item(both, {50 * kPt, 0}, FrameItem::shape(rect(50, 50, library::Paint(leftwards))));
  PdfExportOptions tagged;
  tagged.tagged = true;
  auto bytes = export_frame(std::move(both), tagged);
  ASSERT_TRUE(bytes.ok()) << std::string_view(bytes.error().front().message);
  const std::string& pdf = bytes.value();
  EXPECT_EQ(qpdf_check(write_test_pdf("tiling-tagged.pdf", pdf)).status, 0);
  EXPECT_EQ(count(pdf, "/Artifact <</Type /Background /BBox [0 0 10 10 ]>> BDC"), 1u) << pdf;
  EXPECT_EQ(count(pdf, "/Artifact BMC"), 1u);
  EXPECT_EQ(pdf.find("/Annots"), std::string::npos);

  // Under PDF/UA-1 the link in the tile fails the shape; the tile is
  // forgotten and the page left balanced.
  testing::TaggedScene ua1(true);
  ExportContext& ctx = ua1.ctx;
  Surface surface = ua1.doc.start_page({100, 100, {}, {}});
  FrameContext fc = page_frame_context(0, {100 * kPt, 100 * kPt}, {});
  auto refused = draw_shape_item(fc, *rect(50, 50, tiling(red_tile(), 10, 5)), surface, ctx, library::kDetachedSpan,
                                 library::ArtifactKind::Layout);
  ASSERT_FALSE(refused.ok());
  const library::Diagnostic& d = refused.error().front();
  EXPECT_EQ(std::string_view(d.message), "PDF/UA-1 error: PDF artifacts may not contain links");
  ASSERT_EQ(d.hints.size(), 2u);
  EXPECT_EQ(std::string_view(d.hints[0].text), "a link was used within a tiling");
  EXPECT_EQ(std::string_view(d.hints[1].text), "references, citations, and footnotes are also considered links in PDF");
  EXPECT_FALSE(ctx.inside_tiling);
  EXPECT_TRUE(fc.links.empty());
  ua1.doc.finish_page();  // refuses unbalanced pushes and open runs
}

}  // namespace
}  // namespace orvel::pdf
