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

using namespace orvel::library;

namespace {

constexpr double kPt = kUnitsPerPt;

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
// (they changed when the kept hashes left SipHash), pinned so that a change
// to what a frame streams is a deliberate one.
TEST(FrameHash, KnownFramesKeepTheirHashes) {
  struct Case {
    const char* name;
    Frame frame;
    Hash128 expected;
  } cases[] = {
      {"empty", frame_new({0, 0}), {0xd0713cf662684598ULL, 0xe7c04f20b49154a0ULL}},
      {"mixed", mixed_frame(), {0x56f01dceb06dba13ULL, 0xb4b834f8921ad89bULL}},
      {"text", text_frame(), {0x83dc97c9a5005c9eULL, 0x515045cf2c9a9cd2ULL}},
      {"plain", plain_shapes_frame(), {0x7e733ad272109623ULL, 0x652fb64cf217f61ULL}},
  };
  for (const Case& c : cases) {
    const Hash128 h = frame_hash(c.frame);
    EXPECT_EQ(h, c.expected) << c.name << std::hex << ": {0x" << h.lo << "ULL, 0x" << h.hi << "ULL}";
  }
}

// What a frame's items stream into a caller's SipHash key is kept: these
// were taken from the field-by-field feed before the kept hashes moved to
// the quick hash (checked then against the old pinned frame values), so a
// shortcut that writes a single byte differently shows here.
TEST(FrameHash, ItemsFeedTheSameBytesIntoACallersHasher) {
  struct Case {
    const char* name;
    Frame frame;
    std::vector<Hash128> expected;
  } cases[] = {
      {"plain",
       plain_shapes_frame(),
       {{0xb77b9f544975abaaULL, 0xd81869b4889a8d27ULL},
        {0xeb66de19d941b4b7ULL, 0x535c4f60b6d72a5cULL},
        {0x4dd156da81ee7591ULL, 0xc7610d727bb10de4ULL},
        {0x5c218cd0ced919fdULL, 0xb101b5b1220f6b17ULL},
        {0x5aedeac5d27fd94ULL, 0x317f544cb0e7a00eULL}}},
      {"mixed",
       mixed_frame(),
       {{0xa26c6a1029e2c9e1ULL, 0x5a97552736e21e20ULL},
        {0x5bff001f07072bbeULL, 0xb57d884a9c4185bdULL},
        {0xe9aa61d8809b6a38ULL, 0x8a2484fdfece3d17ULL},
        {0x6dc963bfbbbcde98ULL, 0x86a33927018ac097ULL},
        {0x77e10438397ebc38ULL, 0xdfc22f05338ec02cULL},
        {0x29a04b1154fa6cebULL, 0x327bf3af727e7c8fULL},
        {0xcda58bf5093072f1ULL, 0xad1423e3aaad88a2ULL},
        // The group, by its own frame's kept hash: taken after the move.
        {0xc9514d86a31dc4e4ULL, 0x14d3add42c92f212ULL}}},
      {"text",
       text_frame(),
       {{0x5aacbaa307382a57ULL, 0x5e6200fb30506592ULL}, {0xaa4d9916c555c274ULL, 0x90632f7cc213b3aULL}}},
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
  EXPECT_EQ(h.finish(), (Hash128{0x37d6b8f17f344c30ULL, 0x3aed25a0a150404eULL}));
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
