/*
 * Builds small pages that carry links, exports them to PDF, and reads the annotations back as text
 * through a Python script. The bytes go to disk with write_test_pdf, and qpdf_check and
 * inspect_links then open that file, so most checks come down to comparing one expected string.
 * Frames measure y downwards in kPt units while the expected rectangles measure it upwards in
 * points, so y values are flipped against the 100 point page height.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/model/link.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/frame_drawing.h"
#include "page_of.h"
#include "pdf_tools.h"
#include "support/test_paths.h"
#include "tagged_scene.h"
#include "units.h"

namespace orvel::pdf {
namespace {

using library::Frame;
using library::FrameItem;
using testing::qpdf_check;
using testing::run_tool;
using testing::write_test_pdf;

using testing::kPt;

// Width and height are given in points and scaled here; the place on the page comes from the
// offset given to push_frame_item.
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

// A failing script is recorded but its output is still returned, so the caller's comparison shows
// the error text too. The path sits in single quotes in a shell command and must not contain one.
std::string inspect_links(const std::string& path) {
  auto run = run_tool("/usr/bin/python3 '" + support::test_dir("/scripts/inspect_links.py") +
                      "' '" + path + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

// Pages count from 1 here, whereas the inspection output counts from 0.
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

// The pair {1, 2} must equal the one passed to to_location in the first test; that match, with the
// label, yields the destination named intro.
ExportHeading labelled_heading() {
  ExportHeading h;
  h.location = {1, 2};
  h.label = "intro";
  h.body_text = "Intro";
  h.position = PagedPosition{2, 0, 30 * kPt};
  return h;
}

using testing::page_of;

TEST(LinkAnnotations, TargetsAndAreasBecomeAnnotations) {
  Frame first(library::Size{200 * kPt, 100 * kPt});
  // Top edge 20 and height 10 span 20 to 30 from the top, which becomes 70 to 80 from the bottom
  // of the 100 point page.
  library::push_frame_item(first, {10 * kPt, 20 * kPt}, FrameItem::link(link_to(url("https://example.org/a"), 30, 10)));
  // Page 3 is left out by the page range: no annotation.
  library::push_frame_item(first, {}, FrameItem::link(link_to(to_page(3), 5, 5)));
  // No heading has location {7, 7}, and the link is still written: it leads to the top left of the
  // first page, 0 100.
  library::push_frame_item(first, {0, 50 * kPt}, FrameItem::link(link_to(to_location({7, 7}), 20, 10)));
  library::push_frame_item(first, {100 * kPt, 0}, FrameItem::link(link_to(to_location({1, 2}), 10, 10)));

  // A rotated area gets the rectangle around its mapped corners.
  Frame rotated_inner(library::Size{50 * kPt, 50 * kPt});
  // A quarter turn maps (x, y) to (-y, x), so the 20 by 10 area covers x -10 to 0 and y 0 to 20.
  // Moved by (50, 10) that is x 40 to 50 and y 10 to 30, or 70 to 90 after the flip.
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
  // The frame context takes its size in kPt units, but the link rectangles and page settings below
  // are plain points.
  FrameContext fc = page_frame_context(0, {200 * kPt, 100 * kPt}, {});
  LinkPart part;
  part.text = "https://example.org";
  // The two boxes together cover x 0 to 50 and y 10 to 32, flipped to 68 to 90. The expected
  // rectangle is 0.001 wider on each side, and each box remains as a quad of its own.
  part.rects = {{10, 10, 50, 20}, {0, 22, 30, 32}};
  fc.links.push_back(part);
  PdfDocument doc(WriterSettings{});
  PageSettings ps;
  ps.width = 200;
  ps.height = 100;
  Surface s = doc.start_page(ps);
  ExportContext ctx;
  // Links go onto the surface of the open page, so this has to come before finish_page.
  emit_link_annotations(fc, s, ctx);
  doc.finish_page();
  auto bytes = doc.finish();
  ASSERT_TRUE(bytes.ok());
  std::string path = write_test_pdf("link-quads.pdf", bytes.value());
  EXPECT_EQ(qpdf_check(path).status, 0);
  EXPECT_EQ(inspect_links(path), "page 0 rect -0.001 67.999 50.001 90.001 quads 2 uri https://example.org\n");
}

// Distinct values of n keep the header and the link apart as elements; the span is what a
// diagnostic can later point to.
library::Value located_value(library::Value v, std::uint64_t n, library::SpanBits span = library::kDetachedSpan) {
  library::make_content_unique(v)->location = library::Location{{n, 0x1d}};
  v.set_span(span);
  return v;
}

// A link in a running header marked as an artifact: an annotation outside
// the structure in a tagged export, an error at the link under PDF/UA-1.
TEST(LinkAnnotations, ALinkInsideAnArtifactIsUntaggedAndRefusedUnderUa1) {
  const library::Value header = located_value(
      library::artifact_content(library::ArtifactKind::Header, library::text_element_content("head")), 0x61);
  library::LinkMarker marker;
  marker.body.v = library::text_element_content("site");
  const library::Value link = located_value(library::make_content(std::move(marker)), 0x62, 77);
  Frame page(library::Size{200 * kPt, 100 * kPt});
  library::push_frame_item(page, {}, testing::element_tag(header, library::Tag::Kind::Start));
  library::push_frame_item(page, {}, testing::element_tag(link, library::Tag::Kind::Start));
  library::push_frame_item(page, {10 * kPt, 20 * kPt}, FrameItem::link(link_to(url("https://example.org/h"), 30, 10)));
  library::push_frame_item(page, {}, testing::element_tag(link, library::Tag::Kind::End));
  library::push_frame_item(page, {}, testing::element_tag(header, library::Tag::Kind::End));
  ExportDocument doc;
  doc.pages = {page_of(page)};

  PdfExportOptions tagged;
  tagged.tagged = true;
  tagged.pretty = true;
  auto bytes = document_to_pdf(doc, tagged);
  ASSERT_TRUE(bytes.ok()) << std::string_view(bytes.error().front().message);
  std::string path = write_test_pdf("link-in-artifact.pdf", bytes.value());
  EXPECT_EQ(qpdf_check(path).status, 0);
  EXPECT_EQ(inspect_links(path), "page 0 rect 10 70 40 80 uri https://example.org/h\n");
  // The trailing space matters: it keeps the page key /StructParents from counting as a match.
  EXPECT_EQ(bytes.value().find("/StructParent "), std::string::npos) << "the annotation joined the structure";

  PdfExportOptions ua1 = tagged;
  ua1.standards.ua1 = true;
  auto refused = document_to_pdf(doc, ua1);
  ASSERT_FALSE(refused.ok());
  const library::Diagnostic& d = refused.error().front();
  EXPECT_EQ(std::string_view(d.message), "PDF/UA-1 error: PDF artifacts may not contain links");
  // 77 is the span given to the link, not the header, so the error points at the link itself.
  EXPECT_EQ(d.span, 77u);
  ASSERT_EQ(d.hints.size(), 1u);
  EXPECT_EQ(std::string_view(d.hints[0].text), "references, citations, and footnotes are also considered links in PDF");
}

}  // namespace
}  // namespace orvel::pdf
