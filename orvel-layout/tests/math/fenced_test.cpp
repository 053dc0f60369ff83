// Delimited groups over the fixture font at 10pt (axis 2.5pt), with "("
// delimiters (10, 15 or 20pt tall) and "‖" (10 or 15pt) as the mid.
#include <gtest/gtest.h>

#include "construct_fixture.h"
#include "orvel-layout/math/constructs.h"

namespace orvel::layout::math {
namespace {

using namespace testing;
using library::math::FencedGroup;
using library::math::FencedItem;
using library::math::FractionItem;
using library::math::MidState;

std::unique_ptr<FencedItem> fenced(const StyleChain& chain, bool open, bool close, bool from_lr) {
  auto p = std::make_unique<FencedItem>();
  if (open) p->open.emplace(glyph(chain, "(", full_request()));
  if (close) p->close.emplace(glyph(chain, "(", full_request()));
  p->from_lr = from_lr;
  return p;
}

MathIrItem text_fraction(const StyleChain& chain) {
  return component(chain, std::make_unique<FractionItem>(
                              FractionItem{glyph(chain, "A"), glyph(chain, "v"), 0.1, true}));
}

double reference_of(std::optional<MathIrItem>& delim) {
  const auto& r = glyph_of(*delim).v_stretch.reference_size;
  return r ? *r / kPt : -1;
}

TEST(FencedLayout, DelimitersSizedByTheBody) {
  struct Case {
    const char* name;
    bool open, close, from_lr;
    size_t fragments;
    double reference, delimiter_height;
  };
  // The fraction reaches 11pt up and 3.5pt down: around the axis that is
  // 2 × max(11 − 2.5, 3.5 + 2.5) = 17pt (the 20pt form), as a matrix's
  // body its height, 14.5pt (the 15pt form).
  const Case cases[] = {
      {"lr", true, true, true, 3, 17, 20},
      {"matrix", true, true, false, 3, 14.5, 15},
      {"open only", true, false, true, 2, 17, 20},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles();
    const StyleChain chain = s.chain();
    auto p = fenced(chain, c.open, c.close, c.from_lr);
    p->body.emplace(text_fraction(chain));
    MathIrItem item = component(chain, std::move(p));
    std::vector<MathFragment> out = env.lay_out(item, chain);
    ASSERT_EQ(out.size(), c.fragments) << c.name;
    // Appended unwrapped: the delimiter, the body's fragment, the other.
    ASSERT_TRUE(out[0].as_glyph()) << c.name;
    EXPECT_TRUE(out[1].as_frame()) << c.name;
    FencedItem& laid = item.component().kind.fenced();
    EXPECT_NEAR(reference_of(laid.open), c.reference, kEps) << c.name;
    EXPECT_NEAR(out[0].height() / kPt, c.delimiter_height, kEps) << c.name;
    if (c.from_lr) {
      // Symmetric about the axis.
      EXPECT_NEAR(out[0].ascent() / kPt - 2.5, out[0].descent() / kPt + 2.5, kEps) << c.name;
    }
    if (c.close) {
      EXPECT_NEAR(reference_of(laid.close), c.reference, kEps) << c.name;
      EXPECT_TRUE(out[2].as_glyph()) << c.name;
    }
  }
}

TEST(FencedLayout, MidDelimiter) {
  // (( ‖ v): around the axis the inner "(" (8pt up, 2pt down) reaches
  // 2 × max(5.5, 4.5) = 11pt, the ‖ centred on the axis 10pt, v 5pt: the
  // mid grows with the delimiters to the 15pt form.
  ConstructEnv env;
  TextStyles s = fixture_styles();
  const StyleChain chain = s.chain();
  MathIrItem mid = glyph(chain, "\u2016", full_request());
  glyph_of(mid).mid = MidState::Stretched;
  auto p = fenced(chain, true, true, true);
  p->body.emplace(run(chain, glyph(chain, "("), std::move(mid), glyph(chain, "v")));
  MathIrItem item = component(chain, std::move(p));
  std::vector<MathFragment> out = env.lay_out(item, chain);
  ASSERT_EQ(out.size(), 5u);
  FencedItem& laid = item.component().kind.fenced();
  EXPECT_NEAR(reference_of(laid.open), 11, kEps);
  EXPECT_NEAR(reference_of(laid.close), 11, kEps);
  auto& body = laid.body->component().kind.run();
  EXPECT_NEAR(*glyph_of(body[1]).v_stretch.reference_size / kPt, 11, kEps);
  EXPECT_NEAR(out[2].height() / kPt, 15, kEps);
  EXPECT_NEAR(out[0].height() / kPt, 15, kEps);
}

TEST(FencedLayout, GroupAcrossLines) {
  // ( A \ "(" ): the second line's "(" reaches 2 × max(5.5, 4.5) = 11pt
  // around the axis, more than A's 9pt; both segments use 11pt.
  ConstructEnv env;
  TextStyles s = fixture_styles();
  const StyleChain chain = s.chain();
  auto group = std::make_shared<FencedGroup>();
  group->cells.push_back(run(chain, glyph(chain, "A")));
  group->cells.push_back(run(chain, glyph(chain, "(")));
  group->styles = chain;
  auto first = fenced(chain, true, false, true);
  first->group = group;
  first->cell = 0;
  auto second = fenced(chain, false, true, true);
  second->group = group;
  second->cell = 1;
  MathIrItem one = component(chain, std::move(first));
  MathIrItem two = component(chain, std::move(second));

  std::vector<MathFragment> a = env.lay_out(one, chain);
  ASSERT_TRUE(group->measured);
  EXPECT_NEAR(*group->measured / kPt, 11, kEps);
  ASSERT_EQ(a.size(), 2u);  // the opening delimiter and A
  EXPECT_NEAR(reference_of(one.component().kind.fenced().open), 11, kEps);
  std::vector<MathFragment> b = env.lay_out(two, chain);
  ASSERT_EQ(b.size(), 2u);  // the "(" and the closing delimiter
  EXPECT_NEAR(reference_of(two.component().kind.fenced().close), 11, kEps);
  EXPECT_NEAR(a[0].height() / kPt, 15, kEps);
  EXPECT_NEAR(b[1].height() / kPt, 15, kEps);
}

}  // namespace
}  // namespace orvel::layout::math
