// Glyph items and stretch requests: this header stands on its own, and a
// fresh item asks for no stretch.
#include "orvel-library/math/ir/glyph_item.h"

#include <gtest/gtest.h>

namespace orvel::library::math {

TEST(MathGlyphItem, AFreshItemAsksForNoStretchAndIsNoMidDelimiter) {
  GlyphItem g;
  EXPECT_FALSE(g.h_stretch.present());
  EXPECT_FALSE(g.v_stretch.present());
  EXPECT_FALSE(g.v_stretch.reference_size.has_value());
  EXPECT_EQ(g.mid, MidState::None);

  auto r = StretchRequest::plain({1.0, 0}, 0.1);
  EXPECT_TRUE(r.present());
  EXPECT_EQ(r.mode, StretchMode::Plain);
  EXPECT_TRUE(r.explicit_);
  EXPECT_FALSE(StretchRequest::plain({1.0, 0}, 0, false).explicit_);
}

}  // namespace orvel::library::math
