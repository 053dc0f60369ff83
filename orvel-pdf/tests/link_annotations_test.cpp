#include <gtest/gtest.h>

#include <cmath>

#include "orvel-library/layout/frame.h"
#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/frame_drawing.h"
#include "pdf_tools.h"

namespace orvel::pdf {
namespace {

using library::Frame;
using library::FrameItem;
using testing::qpdf_check;
using testing::run_tool;
using testing::write_test_pdf;

constexpr double kPt = 127.0;

library::Rc<library::LinkItem> link_to(library::Destination d, double w_pt, double h_pt) {
  auto l = utils::make_rc<library::LinkItem>();
  l->dest = std::move(d);
  l->area = {w_pt * kPt, h_pt * kPt};
  return l;
}

library::Destination url(std::string_view u) {
  library::Destination d;
  d.kind = library::Destination::Kind::Url;
  d.url = u;
  return d;
}

std::string inspect_links(const std::string& path) {
  auto run = run_tool("/usr/bin/python3 '" LW_PDF_SCRIPTS_DIR "/inspect_links.py' '" + path + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

library::Destination to_page(std::uint64_t page) {
  library::Destination d;
  d.kind = library::Destination::Kind::Position;
  d.page = page;
  return d;
}

library::Destination to_location(utils::Hash128 h) {
  library::Destination d;
  d.kind = library::Destination::Kind::Location;
  d.location.hash = h;
  return d;
}

ExportHeading labelled_heading() {
  ExportHeading h;
  h.location = {1, 2};
  h.label = "intro";
  h.body_text = "Intro";
  h.position = PagedPosition{2, 0, 30 * kPt};
  return h;
}

ExportPage page_of(Frame f) {
  ExportPage p;
  p.width = f.size.x;
  p.height = f.size.y;
  p.frame = std::move(f);
  return p;
}

TEST(LinkAnnotations, TargetsAndAreasBecomeAnnotations) {
  Frame first(library::Size{200 * kPt, 100 * kPt});
  library::push_frame_item(first, {10 * kPt, 20 * kPt}, FrameItem::link(link_to(url("https://example.org/a"), 30, 10)));
  // Page 3 is left out by the page range: no annotation.
  library::push_frame_item(first, {}, FrameItem::link(link_to(to_page(3), 5, 5)));
  library::push_frame_item(first, {0, 50 * kPt}, FrameItem::link(link_to(to_location({7, 7}), 20, 10)));
  library::push_frame_item(first, {100 * kPt, 0}, FrameItem::link(link_to(to_location({1, 2}), 10, 10)));

  // A rotated area gets the rectangle around its mapped corners.
  Frame rotated_inner(library::Size{50 * kPt, 50 * kPt});
  library::push_frame_item(rotated_inner, {}, FrameItem::link(link_to(url("https://example.org/r"), 20, 10)));
  library::GroupItem group(rotated_inner);
  group.transform = library::transform_rotate(M_PI / 2, {0, 0});
  Frame second(library::Size{200 * kPt, 100 * kPt});
  library::push_frame_item(second, {50 * kPt, 10 * kPt}, FrameItem::group(std::move(group)));

  ExportDocument doc;
  doc.pages = {page_of(std::move(first)), page_of(std::move(second)), page_of(Frame(library::Size{200 * kPt, 100 * kPt}))};
  doc.headings = {labelled_heading()};
  PdfExportOptions options;
  options.page_ranges = std::vector<ExportPageRange>{{1, 2}};
  auto bytes = document_to_pdf(doc, options);
  ASSERT_TRUE(bytes.ok());
  std::string path = write_test_pdf("links.pdf", bytes.value());
  auto check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(inspect_links(path),
            "page 0 rect 10 70 40 80 uri https://example.org/a\n"
            "page 0 rect 0 40 20 50 page 0 at 0 100\n"
            "page 0 rect 100 90 110 100 named intro\n"
            "page 1 rect 40 70 50 90 uri https://example.org/r\n");
}

TEST(LinkAnnotations, SeveralAreasOfOnePartShareOneAnnotation) {
  FrameContext fc = page_frame_context(0, {200 * kPt, 100 * kPt}, {});
  LinkPart part;
  part.text = "https://example.org";
  part.rects = {{10, 10, 50, 20}, {0, 22, 30, 32}};
  fc.links.push_back(part);
  PdfDocument doc(WriterSettings{});
  PageSettings ps;
  ps.width = 200;
  ps.height = 100;
  Surface s = doc.start_page(ps);
  ExportContext ctx;
  emit_link_annotations(fc, s, ctx);
  doc.finish_page();
  auto bytes = doc.finish();
  ASSERT_TRUE(bytes.ok());
  std::string path = write_test_pdf("link-quads.pdf", bytes.value());
  EXPECT_EQ(qpdf_check(path).status, 0);
  EXPECT_EQ(inspect_links(path), "page 0 rect -0.001 67.999 50.001 90.001 quads 2 uri https://example.org\n");
}

}  // namespace
}  // namespace orvel::pdf
