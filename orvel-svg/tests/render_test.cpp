/*
 * Renders small pages built in memory and compares the SVG text, either whole, by its body or by
 * fragments. The helpers make the frame items, each test pushes them into a Frame at a position,
 * and page_of wraps that frame for render_svg_page. Positions, group transforms and clip curves
 * are in frame units on the way in and in points in the output. Clip paths are collected while the
 * body is written and come out in a defs element after it, so groups refer to them by id.
 */
#include "orvel-svg/render.h"

#include <gtest/gtest.h>

#include "orvel-utils/pico.h"
#include "units.h"
#include "count.h"
#include "page_of.h"

namespace orvel::svg {
namespace {

using library::Frame;
using library::FrameItem;
using library::Point;
using library::Transform;

using testing::kPt;
constexpr std::string_view kRoot =
    R"~(xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
    R"~(xmlns:h5="http://www.w3.org/1999/xhtml")~";

using testing::page_of;

// No fill or stroke is set, which is why the expected paths carry fill="none" and no stroke
// attributes.
FrameItem plain_rect_item(double w, double h) {
  auto s = library::make_rc<library::Shape>();
  s->geometry.kind = library::Geometry::Kind::Rect;
  s->geometry.rect = {w * kPt, h * kPt};
  return FrameItem::shape(std::move(s));
}

library::Curve square_curve(double side) {
  using library::CurveItem;
  library::Curve c;
  c.items.push_back({CurveItem::Kind::Move, {{0, 0}}});
  c.items.push_back({CurveItem::Kind::Line, {{side * kPt, 0}}});
  c.items.push_back({CurveItem::Kind::Line, {{side * kPt, side * kPt}}});
  c.items.push_back({CurveItem::Kind::Close, {}});
  return c;
}

// The text between the root's start tag and its end.
std::string body(const std::string& svg) {
  // The first > ends the root's start tag only as long as no root attribute contains one, since
  // the writer leaves > unescaped in values. The 6 is the length of the closing </svg>.
  size_t start = svg.find('>') + 1;
  return svg.substr(start, svg.size() - start - 6);
}

using testing::count;

TEST(SvgPage, AnEmptyPageIsTheRootAlone) {
  EXPECT_EQ(render_svg_page(page_of(Frame({100 * kPt, 50 * kPt}))),
            std::string(R"~(<svg viewBox="0 0 100 50" width="100pt" height="50pt" )~") + std::string(kRoot) + "/>");
}

// Both sides are raised to 1, the zero width as well as the half point height. Searching backwards
// from position 0 makes this a test of how the text starts.
TEST(SvgPage, APageSmallerThanAPointIsWrittenOnePointWide) {
  std::string svg = render_svg_page(page_of(Frame({0, 0.5 * kPt})));
  EXPECT_EQ(svg.rfind(R"~(<svg viewBox="0 0 1 1" width="1pt" height="1pt" )~", 0), 0u) << svg;
}

TEST(SvgPage, TheAutomaticBackgroundIsWhiteAndCoversTheBleed) {
  library::Page page = page_of(Frame({100 * kPt, 50 * kPt}), false);
  // The bleed widens the background on both sides: 100 + 9 + 9 = 118 and 50 + 4.5 + 4.5 = 59, with
  // its origin moved to -9 -4.5.
  page.bleed = {9 * kPt, 4.5 * kPt, 9 * kPt, 4.5 * kPt};
  EXPECT_EQ(body(render_svg_page(page)),
            R"~(<path fill="#ffffff" fill-rule="nonzero" transform="translate(-9 -4.5)" d="M 0 0v 59h 118v -59Z "/>)~");
}

TEST(SvgPage, SoftGroupsDissolveAndHardOnesWriteTheirTransform) {
  Frame inner({10 * kPt, 10 * kPt});
  library::push_frame_item(inner, {kPt, 0}, plain_rect_item(1, 1));
  library::GroupItem soft(inner);
  // A soft group leaves no element behind, so its position and scale must reach the shape: x
  // becomes 10 + 2 * 1 = 12.
  soft.transform = Transform::scale(2, 2);
  Frame page({100 * kPt, 100 * kPt});
  library::push_frame_item(page, {10 * kPt, 0}, FrameItem::group(soft));
  EXPECT_EQ(body(render_svg_page(page_of(page))),
            R"~(<path fill="none" transform="matrix(2 0 0 2 12 0)" d="M 0 0v 1h 1v -1Z "/>)~");

  // A hard group keeps its own g element, and the shape inside is placed relative to that group.
  // At the origin with no transform of its own, the g has no transform attribute.
  inner.kind = library::FrameKind::Hard;
  library::GroupItem hard(inner);
  Frame page2({100 * kPt, 100 * kPt});
  library::push_frame_item(page2, {0, 0}, FrameItem::group(hard));
  EXPECT_EQ(body(render_svg_page(page_of(page2))),
            R"~(<g><path fill="none" transform="translate(1)" d="M 0 0v 1h 1v -1Z "/></g>)~");
}

TEST(SvgPage, LabelledAndClippedGroupsWriteTransformLabelAndClipInOrder) {
  Frame inner({10 * kPt, 10 * kPt});
  inner.kind = library::FrameKind::Hard;
  library::GroupItem group(inner);
  group.transform = Transform::translate(5 * kPt, 0);
  group.label = utils::intern_pico_string("fig<1>").id();
  group.clip = square_curve(10);
  Frame page({100 * kPt, 100 * kPt});
  library::push_frame_item(page, {0, 0}, FrameItem::group(group));
  std::string svg = body(render_svg_page(page_of(page)));
  // The id is read from the output so that the test does not fix its value, only that reference
  // and definition agree. Adding 5 skips url(# and keeps the leading c, which is part of the id.
  size_t id_at = svg.find("url(#c") + 5;
  std::string id = svg.substr(id_at, svg.find(')', id_at) - id_at);
  EXPECT_EQ(svg, R"~(<g transform="translate(5)" data-orvel-label="fig&lt;1>" clip-path="url(#)~" + id +
                     R"~()"/><defs><clipPath id=")~" + id +
                     R"~("><path d="M 0 0h 10v 10Z "/></clipPath></defs>)~");
}

TEST(SvgPage, ClipPathsAreSharedPerCurveAndOffset) {
  auto clipped = [](bool hard) {
    Frame inner({10 * kPt, 10 * kPt});
    if (hard) inner.kind = library::FrameKind::Hard;
    library::GroupItem g(inner);
    g.clip = square_curve(10);
    return FrameItem::group(g);
  };
  // Soft groups at one offset share, at two offsets do not; hard groups
  // always clip at their own origin.
  const struct {
    // Expected number of clipPath definitions for the two groups together.
    bool hard;
    Point second;
    size_t defs;
  } cases[] = {{false, {0, 0}, 1}, {false, {20 * kPt, 0}, 2}, {true, {20 * kPt, 0}, 1}};
  for (const auto& c : cases) {
    Frame page({100 * kPt, 100 * kPt});
    library::push_frame_item(page, {0, 0}, clipped(c.hard));
    library::push_frame_item(page, c.second, clipped(c.hard));
    std::string svg = render_svg_page(page_of(page));
    EXPECT_EQ(count(svg, "<clipPath"), c.defs) << svg;
    // Sharing a definition must not drop a reference: both groups still name their clip.
    EXPECT_EQ(count(svg, "clip-path="), 2u);
    // A soft group's clip is written in the coordinates around it, so the offset of 20 becomes
    // part of the path and the same curve needs a second definition.
    if (c.defs == 2) {
      EXPECT_NE(svg.find(R"~(<path d="M 20 0h 10v 10Z "/>)~"), std::string::npos) << svg;
    }
  }
}

// An empty curve still counts as a clip. The path encloses no area, which differs from having no
// clip at all.
TEST(SvgPage, AClipCurveWithoutItemsIsOnlyTheMoveToItsOffset) {
  Frame inner({10 * kPt, 10 * kPt});
  library::GroupItem g(inner);
  g.clip = library::Curve{};
  Frame page({100 * kPt, 100 * kPt});
  library::push_frame_item(page, {3 * kPt, 4 * kPt}, FrameItem::group(g));
  EXPECT_NE(render_svg_page(page_of(page)).find(R"~(<path d="M 3 4"/>)~"), std::string::npos);
}

FrameItem link_item(library::Destination::Kind kind, std::string url) {
  auto link = library::make_rc<library::LinkItem>();
  link->dest.kind = kind;
  link->dest.url = library::Str(url);
  link->area = {20 * kPt, 10 * kPt};
  return FrameItem::link(std::move(link));
}

// SVG 2 reads href while older viewers know only xlink:href, so both are written with the same
// escaped value. A position link keeps its a element and transparent rectangle but gets neither.
TEST(SvgPage, LinksToUrlsCarryBothReferencesOthersOnlyTheirArea) {
  Frame page({100 * kPt, 100 * kPt});
  library::push_frame_item(page, {kPt, 0}, link_item(library::Destination::Kind::Url, "https://x.org/?a=1&b=2"));
  library::push_frame_item(page, {0, 0}, link_item(library::Destination::Kind::Position, ""));
  EXPECT_EQ(body(render_svg_page(page_of(page))),
            R"~(<a transform="translate(1)" href="https://x.org/?a=1&amp;b=2" xlink:href="https://x.org/?a=1&amp;b=2">)~"
            R"~(<rect width="20" height="10" fill="transparent" stroke="none"/></a>)~"
            R"~(<a><rect width="20" height="10" fill="transparent" stroke="none"/></a>)~");
}

TEST(SvgPage, ScriptLinksLeadNowhere) {
  // URL parsers skip leading spaces and control characters, drop tabs and line breaks inside the
  // scheme and ignore its case, so the check has to see through all of these spellings.
  for (const char* url : {"javascript:alert(1)", "  JavaScript:x", "\x01\tjava\nscript:x", "JAVASCRIPT:"}) {
    EXPECT_TRUE(url_runs_script(url)) << url;
    Frame page({100 * kPt, 100 * kPt});
    library::push_frame_item(page, {0, 0}, link_item(library::Destination::Kind::Url, url));
    EXPECT_EQ(render_svg_page(page_of(page)).find("href"), std::string::npos) << url;
  }
  // The word alone is not enough: here it is part of a host, split by a colon that ends the scheme
  // java, or behind a # that makes it a fragment.
  for (const char* url : {"https://javascript.info", "java:script", "#javascript:"})
    EXPECT_FALSE(url_runs_script(url)) << url;
}

TEST(SvgPage, ControlCharactersInLabelsAndUrlsKeepThePreviewReadable) {
  Frame inner({10 * kPt, 10 * kPt});
  library::GroupItem g(inner);
  // The literal is split because \x01b would be read as the single character 0x1b. The explicit
  // length 5 counts a, the control character, b, the tab and c.
  g.label = utils::intern_pico_string(std::string("a\x01" "b\tc", 5)).id();
  Frame page({100 * kPt, 100 * kPt});
  library::push_frame_item(page, {0, 0}, FrameItem::group(g));
  library::push_frame_item(page, {0, 0}, link_item(library::Destination::Kind::Url, "https://x.org/\x1f"));
  std::string svg = render_svg_page(page_of(page));
  // U+FFFD stands in for the control character, which XML 1.0 cannot hold even as a reference,
  // while the tab survives as &#9;.
  EXPECT_NE(svg.find("data-orvel-label=\"a\xEF\xBF\xBD" "b&#9;c\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("href=\"https://x.org/\xEF\xBF\xBD\""), std::string::npos) << svg;
}

}  // namespace
}  // namespace orvel::svg
