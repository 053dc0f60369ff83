// Frame hashes are memo keys and cached beside tilings: the same frame must
// keep hashing to the same value whatever way the fields reach the hasher.
#include "orvel-library/layout/frame_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <vector>

#include "../text/font_fixtures.h"
#include "orvel-library/introspection/tag.h"
#include "support/expect.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;

namespace {

using orvel::library::testing::kPt;

FixedStroke dashed_stroke() {
  FixedStroke s;
  s.paint = Paint(Color{ColorKind::Process, {ColorSpace::Rgb, {1, 0, 0.5f, 1}}, {}, 1.0});
  s.thickness = 2 * kPt;
  s.cap = LineCap::Round;
  s.join = LineJoin::Bevel;
  DashPattern<double, double> dash;
  dash.array = {3 * kPt, 1 * kPt, 0.5 * kPt};
  dash.phase = 0.25 * kPt;
  s.dash = dash;
  return s;
}

// One of every item but text (which needs a font), a group holding two,
// and a long URL that does not fit the hasher's pieces in one go.
Frame mixed_frame() {
  Frame f = frame_new({300 * kPt, 200 * kPt});
  f.baseline = 12 * kPt;

  auto rect = make_rc<Shape>();
  rect->geometry.kind = Geometry::Kind::Rect;
  rect->geometry.rect = {40 * kPt, 20 * kPt};
  rect->fill = Paint::black();
  rect->stroke = dashed_stroke();
  push_frame_item(f, {1 * kPt, 2 * kPt}, FrameItem::shape(rect));

  auto curve = make_rc<Shape>();
  curve->geometry.kind = Geometry::Kind::Curve;
  curve->geometry.curve.items = {{CurveItem::Kind::Move, {{0, 0}, {}, {}}},
                                 {CurveItem::Kind::Cubic, {{1, 2}, {3, 4}, {5, 6}}},
                                 {CurveItem::Kind::Line, {{7, 8}, {}, {}}},
                                 {CurveItem::Kind::Close, {}}};
  curve->fill_rule = FillRule::EvenOdd;
  auto colorant = make_rc<SpotColorant>();
  colorant->name_kind = SpotColorant::NameKind::Custom;
  colorant->name = Str("Pantone 123");
  colorant->fallback = {ColorSpace::Cmyk, {0, 0.2f, 0.8f, 0}};
  curve->fill = Paint(Color{ColorKind::Spot, {}, colorant, 0.4});
  push_frame_item(f, {-3 * kPt, 5 * kPt}, FrameItem::shape(curve));

  auto line = make_rc<Shape>();
  line->geometry.kind = Geometry::Kind::Line;
  line->geometry.line_to = {10 * kPt, -4 * kPt};
  line->stroke = FixedStroke{};
  push_frame_item(f, {0, 0}, FrameItem::shape(line));

  auto url = make_rc<LinkItem>();
  url->dest.url = Str("https://example.org/" + std::string(1500, 'a'));
  url->area = {5 * kPt, 6 * kPt};
  push_frame_item(f, {7 * kPt, 8 * kPt}, FrameItem::link(url));

  auto position = make_rc<LinkItem>();
  position->dest.kind = Destination::Kind::Position;
  position->dest.page = 3;
  position->dest.point = {1, 2};
  push_frame_item(f, {0, 0}, FrameItem::link(position));

  Tag end;
  end.kind = Tag::Kind::End;
  end.introspectable = true;
  end.key = {0x1234, 0x5678};
  push_frame_item(f, {0, 0}, FrameItem::tag(make_rc<TagItem>(end)));

  push_frame_item(f, {0, 0}, FrameItem::image(make_rc<ImageItem>()));

  Frame inner = frame_new({10 * kPt, 10 * kPt});
  inner.kind = FrameKind::Hard;
  push_frame_item(inner, {1, 1}, FrameItem::shape(rect));
  push_frame_item(inner, {2, 2}, FrameItem::link(position));
  GroupItem group(inner);
  group.transform = {2, 0, 0, 2, 5, 6};
  group.clip = curve->geometry.curve;
  group.label = 77;
  push_frame_item(f, {9 * kPt, 9 * kPt}, FrameItem::group(std::move(group)));
  return f;
}

// Two text runs, one stroked, the second glyph of each with offsets and a
// span of its own.
Frame text_frame() {
  Frame f = frame_new({100 * kPt, 20 * kPt});
  for (int i = 0; i < 2; ++i) {
    auto t = make_rc<TextItem>(load_fixture_font("LiberationSerif-Regular.ttf"));
    t->size = (10 + i) * kPt;
    t->fill = Paint::black();
    if (i == 1) t->stroke = dashed_stroke();
    t->lang = Str("en");
    t->region = Str("GB");
    t->text = Str("Hx");
    t->glyphs = {{43, 0.72, 0, 0, 0, 0, 1, kDetachedSpan, 0}, {91, 0.5, 0.01, 0.02, -0.2, 1, 2, 0x1234, 3}};
    push_frame_item(f, {i * 30 * kPt, 15 * kPt}, FrameItem::text(t));
  }
  return f;
}

// Plain shapes of every colour feed the stroke and fill paths know: rect
// and line geometry, each present or absent, colours whose feed differs
// from their components (grey, a hue past 360), and strokes that differ
// from the default.
Frame plain_shapes_frame() {
  Frame f = frame_new({50 * kPt, 50 * kPt});
  auto paint = [](ColorSpace space, std::array<float, 4> c) {
    return Paint(Color{ColorKind::Process, {space, {c[0], c[1], c[2], c[3]}}, {}, 1.0});
  };
  auto rect = [&](std::optional<Paint> fill, std::optional<FixedStroke> stroke) {
    auto s = make_rc<Shape>();
    s->geometry.kind = Geometry::Kind::Rect;
    s->geometry.rect = {8 * kPt, 3 * kPt};
    s->fill = std::move(fill);
    s->stroke = std::move(stroke);
    return s;
  };
  FixedStroke wide;
  wide.paint = paint(ColorSpace::Cmyk, {0.1f, 0.2f, 0.3f, 0.4f});
  wide.thickness = 2.5 * kPt;
  wide.cap = LineCap::Square;
  wide.join = LineJoin::Round;
  wide.miter_limit = 1.5;
  push_frame_item(f, {1 * kPt, 1 * kPt}, FrameItem::shape(rect(Paint::black(), FixedStroke{})));
  push_frame_item(f, {2 * kPt, 0}, FrameItem::shape(rect(paint(ColorSpace::Oklch, {0.5f, 0.1f, 400, 1}), std::nullopt)));
  push_frame_item(f, {0, 3 * kPt}, FrameItem::shape(rect(paint(ColorSpace::Hsl, {-30, 0.5f, 0.5f, 0.5f}), wide)));
  push_frame_item(f, {0, 0}, FrameItem::shape(rect(std::nullopt, std::nullopt)));
  auto line = make_rc<Shape>();
  line->geometry.kind = Geometry::Kind::Line;
  line->geometry.line_to = {-4 * kPt, 6 * kPt};
  line->stroke = wide;
  line->stroke->paint = paint(ColorSpace::Rgb, {1, 0.5f, 0, 1});
  push_frame_item(f, {5 * kPt, 5 * kPt}, FrameItem::shape(line));
  return f;
}

// The kept hashes are the quick hash's: values of this build, never stored
// (they changed when the kept hashes left SipHash, again when kinds and
// presence flags shrank to a byte, and when the size left the list's kept
// hash), pinned so that a change to what a frame streams is a deliberate one.
TEST(FrameHash, KnownFramesKeepTheirHashes) {
  struct Case {
    const char* name;
    Frame frame;
    Hash128 expected;
  } cases[] = {
      {"empty", frame_new({0, 0}), {0x94be8c15ac21fc59ULL, 0xe58132540693a7c4ULL}},
      {"mixed", mixed_frame(), {0x3b7b9579f8d381ddULL, 0xb3b97d2358b237cdULL}},
      {"text", text_frame(), {0x6a173a090543a5deULL, 0x431e81bca547f7bfULL}},
      {"plain", plain_shapes_frame(), {0xf3a33670745d4745ULL, 0x688c9e956865298cULL}},
  };
  for (const Case& c : cases) {
    const Hash128 h = frame_hash(c.frame);
    EXPECT_EQ(h, c.expected) << c.name << std::hex << ": {0x" << h.lo << "ULL, 0x" << h.hi << "ULL}";
  }
}

// A copy shares its item list, and layouts resize copies (a cell's frame
// stretched to its row): the list's kept hash must not carry the size of
// whichever frame was hashed first.
TEST(FrameHash, ACopyResizedHashesByItsOwnSize) {
  const Frame original = plain_shapes_frame();
  const Hash128 before = frame_hash(original);
  Frame taller = original;
  taller.size.y += kPt;
  Frame fresh = plain_shapes_frame();
  fresh.size.y += kPt;
  EXPECT_NE(frame_hash(taller), before);
  EXPECT_EQ(frame_hash(taller), frame_hash(fresh));
  EXPECT_EQ(frame_hash(original), before);
}

// What a frame's items stream into a caller's SipHash key is pinned: these
// were taken from the field-by-field feed with the plain-shape shortcut
// switched off, and came out the same with it on, so a shortcut that writes
// a single byte differently shows here. They were retaken when kinds and
// presence flags shrank to a byte, and the group's when sizes left the
// list's kept hash; no caller stores them.
TEST(FrameHash, ItemsFeedTheSameBytesIntoACallersHasher) {
  struct Case {
    const char* name;
    Frame frame;
    std::vector<Hash128> expected;
  } cases[] = {
      {"plain",
       plain_shapes_frame(),
       {{0x303226bcf61a8396ULL, 0x1234b162d23432e0ULL},
        {0xde58fbc8675700d8ULL, 0xe963c4d8aeccd65eULL},
        {0x2107ef8d7c4f0c24ULL, 0x208ca1e8732296dbULL},
        {0xd865551d884ae722ULL, 0x71fd61992c5a09c8ULL},
        {0xfb479b6dd709455eULL, 0x59ac6b638e6a5466ULL}}},
      {"mixed",
       mixed_frame(),
       {{0xab833487d7fcfedcULL, 0xb335325a441e12e5ULL},
        {0x22e01c60b6cc884cULL, 0x2e96cf68289c173eULL},
        {0xca360a4f7c11e71ULL, 0x873fd4bed98a795dULL},
        {0x6dc963bfbbbcde98ULL, 0x86a33927018ac097ULL},
        {0x77e10438397ebc38ULL, 0xdfc22f05338ec02cULL},
        {0x29a04b1154fa6cebULL, 0x327bf3af727e7c8fULL},
        {0x32e240dde3ef79d9ULL, 0x73ce96138bb1d488ULL},
        {0x2f327b652f595abcULL, 0xd095e6d2d58ab4d1ULL}}},
      {"text",
       text_frame(),
       {{0x22cd0f257561a16bULL, 0x7ffca29f48d3e1dULL},
        {0x55856de7b4d07cc8ULL, 0x8ccf18b307b84125ULL}}},
  };
  for (const Case& c : cases) {
    std::vector<Hash128> got;
    for (const FrameEntry& e : c.frame.entries()) {
      Hasher h;
      hash_frame_item(h, e.item);
      got.push_back(h.finish());
    }
    std::ostringstream shown;
    for (const Hash128& h : got) shown << std::hex << "{0x" << h.lo << "ULL, 0x" << h.hi << "ULL}, ";
    EXPECT_EQ(got, c.expected) << c.name << ": " << shown.str();
  }
  Hasher h;
  hash_fixed_stroke(h, dashed_stroke());
  EXPECT_EQ(h.finish(), (Hash128{0x3def023274a04ad8ULL, 0x9e34b81b5711916fULL}));
}

// A line or rectangle takes the short path of the stream, one block of
// one-byte kinds and flags beside its numbers: each field must still move
// the frame's hash, no two of these shapes may share one, and the same
// shape built again must land on the same key.
TEST(FrameHash, PlainShapesKeepAHashOfEveryField) {
  auto hash_of = [](auto&& change) {
    auto s = make_rc<Shape>();
    s->geometry.kind = Geometry::Kind::Rect;
    s->geometry.rect = {8 * kPt, 3 * kPt};
    s->geometry.line_to = {8 * kPt, 3 * kPt};
    s->fill = Paint::black();
    s->stroke = FixedStroke{};
    Point pos{1 * kPt, 2 * kPt};
    change(*s, pos);
    Frame f = frame_new({50 * kPt, 50 * kPt});
    push_frame_item(f, pos, FrameItem::shape(s));
    return frame_hash(f);
  };
  auto rgb = [](float r) {
    return Paint(Color{ColorKind::Process, {ColorSpace::Rgb, {r, 0, 0, 1}}, {}, 1.0});
  };
  const Hash128 base = hash_of([](Shape&, Point&) {});
  struct Case {
    const char* name;
    std::function<void(Shape&, Point&)> change;
  } cases[] = {
      {"a line to the same point",
       [](Shape& s, Point&) { s.geometry.kind = Geometry::Kind::Line; }},
      {"width", [](Shape& s, Point&) { s.geometry.rect.x = 9 * kPt; }},
      {"height", [](Shape& s, Point&) { s.geometry.rect.y = 4 * kPt; }},
      {"no fill", [](Shape& s, Point&) { s.fill.reset(); }},
      {"fill space", [&](Shape& s, Point&) { s.fill = rgb(0); }},
      {"fill component", [&](Shape& s, Point&) { s.fill = rgb(0.5f); }},
      {"fill rule", [](Shape& s, Point&) { s.fill_rule = FillRule::EvenOdd; }},
      {"no stroke", [](Shape& s, Point&) { s.stroke.reset(); }},
      {"no fill, no stroke", [](Shape& s, Point&) { s.fill.reset(), s.stroke.reset(); }},
      {"stroke paint", [&](Shape& s, Point&) { s.stroke->paint = rgb(0); }},
      {"thickness", [](Shape& s, Point&) { s.stroke->thickness = 2 * kPt; }},
      {"cap", [](Shape& s, Point&) { s.stroke->cap = LineCap::Round; }},
      {"join", [](Shape& s, Point&) { s.stroke->join = LineJoin::Bevel; }},
      {"miter limit", [](Shape& s, Point&) { s.stroke->miter_limit = 5; }},
      {"an empty dash", [](Shape& s, Point&) { s.stroke->dash = DashPattern<double, double>{}; }},
      {"x position", [](Shape&, Point& p) { p.x = 0; }},
      {"y position", [](Shape&, Point& p) { p.y = 0; }},
  };
  std::vector<Hash128> seen{base};
  for (const Case& c : cases) {
    const Hash128 h = hash_of(c.change);
    for (const Hash128& other : seen) EXPECT_NE(h, other) << c.name;
    seen.push_back(h);
  }
  EXPECT_EQ(hash_of([](Shape&, Point&) {}), base);
}

// A text run keeps its hash for the caches keyed on it: each field the run
// draws with must still tell two runs apart, and an equal run built again
// must land on the same key.
TEST(FrameHash, TextRunsKeepAHashOfEveryField) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  const Font mono = load_fixture_font("LiberationMono-Regular.ttf");
  auto run = [&](auto&& change) {
    auto t = make_rc<TextItem>(serif);
    t->size = 10 * kPt;
    t->fill = Paint::black();
    t->lang = Str("en");
    t->text = Str("Hx");
    t->glyphs = {{43, 0.72, 0, 0, 0, 0, 1, kDetachedSpan, 0}, {91, 0.5, 0, 0, 0, 1, 2, kDetachedSpan, 0}};
    change(*t);
    return t;
  };
  const Hash128 base = run([](TextItem&) {})->hash();
  struct Case {
    const char* name;
    std::function<void(TextItem&)> change;
  } cases[] = {
      {"font", [&](TextItem& t) { t.font = mono; }},
      {"size", [](TextItem& t) { t.size = 11 * kPt; }},
      {"fill", [](TextItem& t) { t.fill = Paint(Color{ColorKind::Process, {ColorSpace::Rgb, {1, 0, 0, 1}}, {}, 1.0}); }},
      {"stroke", [](TextItem& t) { t.stroke = FixedStroke{}; }},
      {"language", [](TextItem& t) { t.lang = Str("de"); }},
      {"region", [](TextItem& t) { t.region = Str("GB"); }},
      {"text", [](TextItem& t) { t.text = Str("Hy"); }},
      {"glyph id", [](TextItem& t) { t.glyphs[1].id = 92; }},
      {"x advance", [](TextItem& t) { t.glyphs[0].x_advance = 0.7; }},
      {"x offset", [](TextItem& t) { t.glyphs[0].x_offset = 0.01; }},
      {"y offset", [](TextItem& t) { t.glyphs[1].y_offset = -0.2; }},
      {"range", [](TextItem& t) { t.glyphs[1].range_end = 1; }},
      {"one glyph fewer", [](TextItem& t) { t.glyphs.pop_back(); }},
  };
  for (const Case& c : cases) EXPECT_NE(run(c.change)->hash(), base) << c.name;

  auto again = run([](TextItem&) {});
  EXPECT_EQ(again->hash(), base);
  EXPECT_EQ(again->hash(), base);  // the kept value, asked a second time
#ifndef NDEBUG
  // Changed once hashed, the run would keep its stale key: checked builds stop.
  again->glyphs[0].x_offset = 0.3;
  EXPECT_THROW(again->hash(), support::InvariantFailure);
#endif
}

}  // namespace
