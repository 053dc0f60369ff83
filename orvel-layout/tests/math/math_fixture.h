// Fonts, engines and glyphs for the math layout tests: the small fixture
// math font (fixtures/fonts/math, see its script for what each glyph is
// for), Latin Modern Math and two text fonts, each its own family.
#pragma once

#include <gtest/gtest.h>
#include <hb.h>

#include <string>

#include "../inline/inline_fixtures.h"
#include "orvel-layout/math/fragment.h"
#include "orvel-layout/math/shape.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/text/font/font_instance.h"
#include "../support/units.h"

namespace orvel::layout::testing {

inline constexpr double kSize = 10 * kPt;  // the tests' font size

inline const FontWorld& math_world() {
  static const FontWorld* w = new FontWorld(
      {{"math/math-layout.ttf", "Fixture Math Layout"},
       {"../../../../orvel-library/tests/fixtures/fonts/latin-modern-math/latinmodern-math.otf",
        "Latin Modern Math"},
       {"test-latin.ttf", "Test Latin"},
       {"LiberationSerif-Regular.ttf", "Liberation Serif"}});
  return *w;
}

struct MathEngine : Engine {
  MathEngine() : Engine(math_world()) {}
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const Diagnostic& d : sink.warnings()) out.emplace_back(d.message.view());
    return out;
  }
};

// Face 0 is the fixture font, 1 Latin Modern Math.
inline Rc<const FontInstance> math_font(size_t face = 0, double size = kSize) {
  return font_instance_cached(*math_world().font(face), FontVariant{}, size, FontVariations{});
}

inline GlyphId glyph_named(const FontInstance& font, const char* name) {
  hb_codepoint_t g = 0;
  EXPECT_TRUE(hb_font_get_glyph_from_name(font.face(), name, -1, &g)) << name;
  return static_cast<GlyphId>(g);
}

inline GlyphId glyph_of_char(const FontInstance& font, char32_t c) {
  hb_codepoint_t g = 0;
  EXPECT_TRUE(hb_font_get_nominal_glyph(font.face(), c, &g));
  return static_cast<GlyphId>(g);
}

inline Style math_size_style(MathSize size) {
  return make_property(element_record<EquationElem>(), kEquationMathSize, size, kDetachedSpan);
}

// The fixture font at 10pt, no fallback.
inline TextStyles fixture_styles(const char* family = "Fixture Math Layout") {
  TextStyles s;
  s.font({family}).size_pt(10).no_fallback();
  return s;
}

// Font units of a 1000-unit em at the tests' size.
inline double units(double u) { return u / 1000.0 * kSize; }

inline math::GlyphFragment shaped_char(Engine& e, char32_t c, const TextStyles& styles = fixture_styles()) {
  std::optional<math::GlyphFragment> g =
      math::shape_math_char(e.engine, styles.chain(), c, kDetachedSpan);
  EXPECT_TRUE(g.has_value());
  return g ? *g : math::GlyphFragment{};
}

}  // namespace orvel::layout::testing
