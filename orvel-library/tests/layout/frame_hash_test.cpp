// Frame hashes are memo keys and cached beside tilings: the same frame must
// keep hashing to the same value whatever way the fields reach the hasher.
#include "orvel-library/layout/frame_hash.h"

#include <gtest/gtest.h>

#include <functional>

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

TEST(FrameHash, KnownFramesKeepTheirHashes) {
  struct Case {
    const char* name;
    Frame frame;
    Hash128 expected;
  } cases[] = {
      {"empty", frame_new({0, 0}), {0x24c100a35a11d611ULL, 0xf9a7aa03db4ac2ULL}},
      {"mixed", mixed_frame(), {0xfbc1d5c27323a989ULL, 0xe4da248d998c4da0ULL}},
      {"text", text_frame(), {0x61e2f6f2d3c37e6ULL, 0x6df19ee7e2f4566bULL}},
  };
  for (const Case& c : cases) {
    const Hash128 h = frame_hash(c.frame);
    EXPECT_EQ(h, c.expected) << c.name << std::hex << ": {0x" << h.lo << "ULL, 0x" << h.hi << "ULL}";
  }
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
