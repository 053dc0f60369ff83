// The spacing a component carries into its layout: its left and right
// space in em of the chain's font size (10pt here), the left one left out
// where alignment moved it.
#include <gtest/gtest.h>

#include <optional>

#include "construct_fixture.h"

namespace orvel::layout::math {
namespace {

using namespace testing;

TEST(ComponentSpacing, LeftAndRightSpaceAroundTheComponent) {
  struct Case {
    const char* name;
    std::optional<double> lspace, rspace;
    bool suppress_lspace;
    std::optional<double> before, after;  // the spacing widths in points
  };
  const Case cases[] = {
      {"a left space of 0.2em", 0.2, std::nullopt, false, 2.0, std::nullopt},
      {"the left space suppressed", 0.2, std::nullopt, true, std::nullopt, std::nullopt},
      {"suppressing keeps the right space", 0.2, 0.3, true, std::nullopt, 3.0},
      {"both spaces", 0.2, 0.3, false, 2.0, 3.0},
      {"a zero left space adds nothing", 0.0, std::nullopt, false, std::nullopt, std::nullopt},
      {"no space decided", std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructEnv env;
    TextStyles s = fixture_styles();
    const StyleChain chain = s.chain();
    MathIrItem item = glyph(chain, "v");
    item.component().lspace = c.lspace;
    item.component().rspace = c.rspace;
    item.component().suppress_lspace = c.suppress_lspace;
    std::vector<MathFragment> out = env.lay_out(item, chain);

    const size_t expected = 1 + (c.before ? 1 : 0) + (c.after ? 1 : 0);
    ASSERT_EQ(out.size(), expected);
    const size_t glyph_at = c.before ? 1 : 0;
    EXPECT_EQ(out[glyph_at].kind(), MathFragment::Kind::Glyph);
    if (c.before) {
      EXPECT_EQ(out[0].kind(), MathFragment::Kind::Spacing);
      EXPECT_NEAR(out[0].width(), pt_units(*c.before), kEps);
    }
    if (c.after) {
      EXPECT_EQ(out.back().kind(), MathFragment::Kind::Spacing);
      EXPECT_NEAR(out.back().width(), pt_units(*c.after), kEps);
    }
  }
}

}  // namespace
}  // namespace orvel::layout::math
