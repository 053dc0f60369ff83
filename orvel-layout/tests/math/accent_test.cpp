// Accents over the fixture font at 10pt: accents keep their designed
// height over bases up to 6pt tall, flattened forms above 6.5pt. The
// prime (2.5pt wide, ink 4pt to 7.5pt above its baseline) serves as a
// plain accent, the arrow (10pt wide) as a wide one, "(" as one below.
#include <gtest/gtest.h>

#include "construct_fixture.h"
#include "orvel-layout/math/constructs.h"

namespace orvel::layout::math {
namespace {

using namespace testing;
using library::math::AccentItem;

MathIrItem accent(const StyleChain& chain, const char* base, MathIrItem mark, bool bottom = false,
                  bool extend = false) {
  return component(chain, std::make_unique<AccentItem>(
                              AccentItem{glyph(chain, base), std::move(mark), bottom, false, extend}));
}

TEST(AccentLayout, Placement) {
  struct Case {
    const char* name;
    const char* base;
    const char* mark;
    const char* mark_glyph;
    bool bottom, extend, stretch;
    double width, height, baseline;
    Point base_at, mark_at;  // baselines
    bool text_like;
  };
  const Case cases[] = {
      // v (5pt) is below the accent base height: the prime's baseline is
      // the base's.
      {"short base", "v", "\u2032", "prime", false, false, false, 5, 7.5, 7.5, {0, 7.5},
       {1.25, 7.5}, true},
      // A (7pt) lifts it by 1pt.
      {"tall base", "A", "\u2032", "prime", false, false, false, 6, 8.5, 8.5, {0, 8.5},
       {1.75, 7.5}, true},
      // Centred on v's middle, the arrow sticks out 2.5pt on both sides.
      {"wide accent", "v", "\u2192", "arrow", false, false, false, 5, 4, 4, {0, 4}, {-2.5, 4},
       true},
      // Below: hung from the base's bottom, the frame 2pt deeper.
      {"below", "v", "(", "paren", true, false, false, 5, 7, 5, {0, 5}, {0.5, 5}, true},
      // A brace-like mark that cannot shrink to v widens the frame.
      {"extended frame", "v", "\u2192", "arrow", false, true, true, 10, 4, 4, {2.5, 4}, {0, 4},
       false},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles();
    const StyleChain chain = s.chain();
    MathIrItem item =
        accent(chain, c.base,
               glyph(chain, c.mark, std::nullopt, c.stretch ? std::optional(full_request()) : std::nullopt),
               c.bottom, c.extend);
    const FrameFragment f = env.frame_of(item, chain);
    EXPECT_NEAR(f.frame.size.x / kPt, c.width, kEps) << c.name;
    EXPECT_NEAR(f.frame.size.y / kPt, c.height, kEps) << c.name;
    EXPECT_NEAR(*f.frame.baseline / kPt, c.baseline, kEps) << c.name;
    EXPECT_EQ(f.text_like, c.text_like) << c.name;
    const FontInstance& font = *math_font();
    std::optional<Point> b = text_at(f.frame, glyph_of_char(font, static_cast<char32_t>(*c.base)));
    std::optional<Point> m = text_at(f.frame, glyph_named(font, c.mark_glyph));
    ASSERT_TRUE(b && m) << c.name;
    EXPECT_NEAR(b->x, c.base_at.x, kEps) << c.name;
    EXPECT_NEAR(b->y, c.base_at.y, kEps) << c.name;
    EXPECT_NEAR(m->x, c.mark_at.x, kEps) << c.name;
    EXPECT_NEAR(m->y, c.mark_at.y, kEps) << c.name;
    if (c.stretch) {
      auto& h = glyph_of(item.component().kind.accent().accent).h_stretch;
      ASSERT_TRUE(h.reference_size && h.reference_font_size) << c.name;
      EXPECT_NEAR(*h.reference_size / kPt, 5, kEps) << c.name;
      EXPECT_NEAR(*h.reference_font_size / kPt, 10, kEps) << c.name;
    }
  }
}

TEST(AccentLayout, FlattenedOverTallBases) {
  // v has a flattened form: over A (7pt, above 6.5pt) it is used, over v
  // (5pt) not; below a base never.
  struct Case {
    const char* base;
    bool bottom;
    const char* shaped;
  };
  const Case cases[] = {{"A", false, "v.f"}, {"v", false, "v"}, {"A", true, "v"}};
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles();
    const StyleChain chain = s.chain();
    MathIrItem item = accent(chain, c.base, glyph(chain, "v"), c.bottom);
    const FrameFragment f = env.frame_of(item, chain);
    const bool flac = glyph_of(item.component().kind.accent().accent).flac;
    EXPECT_EQ(flac, std::string(c.shaped) == "v.f") << c.base;
    const FontInstance& font = *math_font();
    EXPECT_TRUE(text_at(f.frame, glyph_named(font, c.shaped), *c.base == 'v' ? 1 : 0)) << c.base;
  }
}

TEST(AccentLayout, KeepsTheBaseMetrics) {
  // An accented f keeps f's italic correction, attachments and
  // text-likeness, so scripts and further accents treat it as f.
  ConstructEnv env;
  TextStyles s = fixture_styles();
  const StyleChain chain = s.chain();
  MathIrItem item = accent(chain, "f", glyph(chain, "\u2032"));
  const FrameFragment f = env.frame_of(item, chain);
  EXPECT_NEAR(f.italics_correction / kPt, 0.8, kEps);
  EXPECT_NEAR(f.accent_attach.top / kPt, 3, kEps);
  EXPECT_NEAR(f.accent_attach.bottom / kPt, 2.1, kEps);
  EXPECT_NEAR(f.base_ascent / kPt, 7.5, kEps);
  EXPECT_NEAR(f.base_descent / kPt, 0, kEps);
  EXPECT_TRUE(f.text_like);
  // The frame itself is taller: f (7.5pt) lifts the prime 1.5pt.
  EXPECT_NEAR(f.frame.size.y / kPt, 9, kEps);
}

}  // namespace
}  // namespace orvel::layout::math
