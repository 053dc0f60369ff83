/*
 * Checks the debug text of frames, in the one-line form and in the expanded one. Helpers build
 * minimal items, the tests push them into a frame, and a formatter writes the result into a string
 * that is compared whole, so each space, comma and line break counts.
 */
#include "orvel-library/layout/frame_debug.h"

#include "orvel-library/layout/frame.h"

#include <gtest/gtest.h>

#include <string>
#include "../foundations/value_makers.h"

using namespace orvel::library;

namespace {

using orvel::library::testing::kPt;

// The alternate flag selects the expanded form; the formatter appends to the local string, which
// is returned once the frame is written.
std::string frame_debug_text_of(const Frame& frame, bool alternate = false) {
  std::string out;
  DebugFlags flags;
  flags.alternate = alternate;
  DebugFormatter f(out, flags);
  debug_frame(f, frame);
  return out;
}

// Takes the size in points and scales it by kPt, so 10 and 5 print as 10.0pt and 5.0pt. Fill and
// stroke stay unset and print as None.
FrameItem frame_debug_rect(double w, double h) {
  auto s = make_rc<Shape>();
  s->geometry.kind = Geometry::Kind::Rect;
  s->geometry.rect = {w * kPt, h * kPt};
  return FrameItem::shape(s);
}

FrameItem closed_curve() {
  auto s = make_rc<Shape>();
  s->geometry.kind = Geometry::Kind::Curve;
  CurveItem close;
  close.kind = CurveItem::Kind::Close;
  s->geometry.curve.items.push_back(close);
  return FrameItem::shape(s);
}

FrameItem url_link(const char* url) {
  auto l = make_rc<LinkItem>();
  l->dest.url = Str(url);
  return FrameItem::link(l);
}

TEST(FrameDebug, ItemsWithoutTheirPositions) {
  EXPECT_EQ(frame_debug_text_of(frame_new({10 * kPt, 10 * kPt})), "Frame []");

  // Neither the frame's size nor the items' positions may show in the text, so they are given
  // distinct nonzero values here.
  Frame frame = frame_new({100 * kPt, 50 * kPt});
  push_frame_item(frame, {3 * kPt, 4 * kPt}, frame_debug_rect(10, 5));
  push_frame_item(frame, {7 * kPt, 0}, url_link("https://example.org"));
  Frame inner = frame_new({1 * kPt, 1 * kPt});
  push_frame_item(frame, {0, 9 * kPt}, FrameItem::group(GroupItem(std::move(inner))));
  EXPECT_EQ(frame_debug_text_of(frame),
            "Frame [Shape { geometry: Rect(Size(10.0pt, 5.0pt)), fill: None, fill_rule: NonZero, "
            "stroke: None }, Link(Url(Url(\"https://example.org\"))), Group Frame []]");
}

// Each level of nesting indents by four spaces, and each entry ends in a comma, the last one
// included.
TEST(FrameDebug, TheExpandedFormPutsEachNestedItemOnItsOwnLines) {
  Frame frame = frame_new({10 * kPt, 10 * kPt});
  push_frame_item(frame, {}, closed_curve());
  EXPECT_EQ(frame_debug_text_of(frame, true),
            "Frame [\n"
            "    Shape {\n"
            "        geometry: Curve(\n"
            "            Curve(\n"
            "                [\n"
            "                    Close,\n"
            "                ],\n"
            "            ),\n"
            "        ),\n"
            "        fill: None,\n"
            "        fill_rule: NonZero,\n"
            "        stroke: None,\n"
            "    },\n"
            "]");
  // An optional curve item as the shared wrappers write it.
  std::string some;
  DebugFlags alternate;
  alternate.alternate = true;
  DebugFormatter f(some, alternate);
  // Drives the tuple builder without a frame: the callback writes just the word, and the indent
  // and trailing comma come from the builder.
  DebugBuilder::tuple(f, "Some").item([](DebugFormatter& g) { g.write("Close"); }).finish();
  EXPECT_EQ(some, "Some(\n    Close,\n)");
}

}  // namespace
