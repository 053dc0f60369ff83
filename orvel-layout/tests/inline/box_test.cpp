// Inline boxes: size, inset, decoration, baseline and their place in a
// paragraph. Bodies go through the flow tests' stand-in paragraphs (lines
// of four words, 100 units wide and 11pt tall).
#include "orvel-layout/inline/box.h"

#include <gtest/gtest.h>

#include <functional>

#include "../flow/flow_fixture.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/modifiers.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/text/space.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

using namespace testing;

using orvel::layout::testing::kPt;

// The callback runs after the body is stored, so it can change anything the element holds. The
// default empty std::function tests false and is skipped.
Value box(std::optional<Value> body, std::function<void(BoxElem&)> set = {}) {
  BoxElem b;
  if (body) b.body = OptionalContent(ContentValue{*body});
  if (set) set(b);
  return make_content(std::move(b));
}
Rel box_pt_rel(double pt) { return Rel{Length::pt(pt), {}}; }
Rel box_ratio(double r) { return Rel{{}, {r}}; }

// Ratios and fractions resolve against this region: in the default 200pt square, a width of 50%
// comes to 100pt and a width of 1fr to the full 200pt.
SourceResult<Frame> box_lay_out(FlowEnv& env, const Value& b, Size region = {200 * kPt, 200 * kPt},
                            const StyleChain& styles = StyleChain()) {
  return lay_out_inline_box(b, env.engine, Locator{}, styles, region);
}

TEST(InlineBox, Sizes) {
  FlowEnv env;
  struct Case {
    const char* name;
    Value box;
    Size size;
  };
  const Case cases[] = {
      {"fixed, no body", box(std::nullopt, [](BoxElem& e) {
         e.width = Sizing::of_rel(box_pt_rel(2 / 2.54 * 72));
         e.height = Smart<Rel>::of(box_pt_rel(1 / 2.54 * 72));
       }),
       {2 / 2.54 * 72 * kPt, 1 / 2.54 * 72 * kPt}},
      {"nothing", box(std::nullopt), {0, 0}},
      {"half the region", box(text("a b"), [](BoxElem& e) { e.width = Sizing::of_rel(box_ratio(0.5)); }),
       {100 * kPt, kLine}},
      {"a fraction fills the region", box(std::nullopt, [](BoxElem& e) { e.width = Sizing::of_fr(Fr{1}); }),
       {200 * kPt, 0}},
      {"10% inset left and right", box(text("a b"), [](BoxElem& e) {
         // The ratios are shares of the padded width, not of the body's. The 100-unit line must
         // make up 80% of the result, so the width is 100 / (1 - 0.1 - 0.1) = 125, with 12.5 on
         // either side; 10% of the body would give 120 instead. The vertical sides stay unset, so
         // the height remains one line.
         SidesRel in;
         in.left = in.right = OptRel{box_ratio(0.1)};
         e.inset = in;
       }),
       {125, kLine}},
  };
  for (const Case& c : cases) {
    auto f = box_lay_out(env, c.box);
    ASSERT_TRUE(f.ok()) << c.name;
    EXPECT_NEAR(f->size.x, c.size.x, 1e-9) << c.name;
    EXPECT_NEAR(f->size.y, c.size.y, 1e-9) << c.name;
    EXPECT_EQ(f->kind, FrameKind::Hard) << c.name;
  }
  auto empty = box_lay_out(env, box(std::nullopt));
  EXPECT_EQ(empty->baseline.value_or(empty->size.y), 0);
}

TEST(InlineBox, InsetMovesBodyAndBaseline) {
  FlowEnv env;
  Value plain = box(text("a b"));
  // The 5pt goes on all four sides, so both dimensions grow by 5 + 5 = 10pt while the contents and
  // the baseline shift by a single 5pt.
  Value padded = box(text("a b"), [](BoxElem& e) { e.inset = SidesRel::splat(OptRel{box_pt_rel(5)}); });
  auto inner = box_lay_out(env, plain);
  auto outer = box_lay_out(env, padded);
  ASSERT_TRUE(inner.ok() && outer.ok());
  EXPECT_DOUBLE_EQ(outer->size.x, inner->size.x + 10 * kPt);
  EXPECT_DOUBLE_EQ(outer->size.y, inner->size.y + 10 * kPt);
  // Equal counts let entry 0 be compared between the two frames, and the count must be known to be
  // above zero before entries()[0] is read.
  ASSERT_EQ(outer->item_count(), inner->item_count());
  ASSERT_GT(outer->item_count(), 0u);
  EXPECT_DOUBLE_EQ(outer->entries()[0].pos.x, inner->entries()[0].pos.x + 5 * kPt);
  EXPECT_DOUBLE_EQ(outer->entries()[0].pos.y, inner->entries()[0].pos.y + 5 * kPt);
  if (inner->baseline) {
    EXPECT_DOUBLE_EQ(*outer->baseline, *inner->baseline + 5 * kPt);
  }
}

TEST(InlineBox, InsetRatiosOfAWholeAxisFail) {
  FlowEnv env;
  auto with = [](double left, double right) {
    return with_span(box(text("a"), [=](BoxElem& e) {
                       SidesRel in;
                       in.left = OptRel{box_ratio(left)};
                       in.right = OptRel{box_ratio(right)};
                       e.inset = in;
                     }),
                     7);
  };
  // With 0.6 + 0.4 the body would be left 1 - 1 = 0 of the width, and dividing by that share has
  // no finite answer. At 0.5 + 0.49 a share of 0.01 remains, so the width is large but finite.
  auto full = box_lay_out(env, with(0.6, 0.4));
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error()[0].message.str(), "inset ratios must add up to less than 100%");
  EXPECT_EQ(full.error()[0].span, 7u);
  EXPECT_EQ(stand_in_log().paragraphs, 0);  // failed before the body
  auto nearly = box_lay_out(env, with(0.5, 0.49));
  ASSERT_TRUE(nearly.ok());
  EXPECT_TRUE(std::isfinite(nearly->size.x));
}

TEST(InlineBox, DecorationAndClip) {
  FlowEnv env;
  // The decoration is applied to a box without a body, so the item count shows just what the
  // decoration added.
  auto sized = [](std::function<void(BoxElem&)> more) {
    return box(std::nullopt, [=](BoxElem& e) {
      e.width = Sizing::of_rel(box_pt_rel(20));
      e.height = Smart<Rel>::of(box_pt_rel(10));
      more(e);
    });
  };
  LengthStroke black;
  black.paint = Smart<Paint>::of(Paint::black());
  auto fill = box_lay_out(env, sized([](BoxElem& e) { e.fill = OptionalPaint(Paint::black()); }));
  // A stroke on a single side has to come out as one shape, with nothing for the three unset
  // sides.
  auto top = box_lay_out(env, sized([&](BoxElem& e) {
    SidesStroke s;
    s.top = SideStroke::of(black);
    e.stroke = s;
  }));
  auto plain = box_lay_out(env, sized([](BoxElem&) {}));
  ASSERT_TRUE(fill.ok() && top.ok() && plain.ok());
  EXPECT_EQ(plain->item_count(), 0u);
  ASSERT_EQ(fill->item_count(), 1u);
  EXPECT_EQ(fill->entries()[0].item.kind(), FrameItem::Kind::Shape);
  ASSERT_EQ(top->item_count(), 1u);
  EXPECT_EQ(top->entries()[0].item.kind(), FrameItem::Kind::Shape);

  // A clipped box keeps its own size whatever its body's.
  auto clipped = box_lay_out(env, box(text("a b c d"), [](BoxElem& e) {
    // Length{50, 0} is 50 raw units, not points. The body's line is 100 units wide and 11pt tall,
    // so it overflows the box in both directions.
    e.width = Sizing::of_rel(Rel{Length{50, 0}, {}});
    e.height = Smart<Rel>::of(box_pt_rel(5));
    e.clip = true;
  }));
  ASSERT_TRUE(clipped.ok());
  EXPECT_EQ(clipped->size, (Size{50, 5 * kPt}));
  // Clipping puts the body into a group, so the frame holds one entry and the clip sits on that
  // group.
  ASSERT_EQ(clipped->item_count(), 1u);
  ASSERT_EQ(clipped->entries()[0].item.kind(), FrameItem::Kind::Group);
  EXPECT_TRUE(clipped->entries()[0].item.as_group().clip.has_value());
}

TEST(InlineBox, Baseline) {
  FlowEnv env;
  auto with = [](BaselinePos pos) {
    return box(std::nullopt, [=](BoxElem& e) {
      e.width = Sizing::of_rel(box_pt_rel(10));
      e.height = Smart<Rel>::of(box_pt_rel(50));
      e.baseline = pos;
    });
  };
  struct Case {
    const char* name;
    BaselinePos pos;
    double baseline;  // pt
  };
  // The offset raises the baseline from the aligned edge, while the result is measured down from
  // the top of the 50pt box: 40% is 20pt up, giving 50 - 20 = 30. Without an alignment the bottom
  // edge is used; Horizon is the middle, 25.
  const Case cases[] = {
      {"40%", {std::nullopt, box_ratio(0.4)}, 30},
      {"bottom, 10pt up", {Smart<VerticalAlignment>::of(VerticalAlignment::Bottom), box_pt_rel(10)}, 40},
      {"top", {Smart<VerticalAlignment>::of(VerticalAlignment::Top), std::nullopt}, 0},
      {"horizon", {Smart<VerticalAlignment>::of(VerticalAlignment::Horizon), std::nullopt}, 25},
  };
  for (const Case& c : cases) {
    auto f = box_lay_out(env, with(c.pos));
    ASSERT_TRUE(f.ok()) << c.name;
    ASSERT_TRUE(f->baseline) << c.name;
    EXPECT_NEAR(*f->baseline, c.baseline * kPt, 1e-9) << c.name;
  }
}

TEST(BoxInLine, ALinkedBoxGetsOneLinkOverItself) {
  FlowEnv env;
  Value b = box(std::nullopt, [](BoxElem& e) {
    e.width = Sizing::of_rel(box_pt_rel(20));
    e.height = Smart<Rel>::of(box_pt_rel(10));
  });
  Styles linked;
  linked.push_back(link_current_property(Destination{}));
  auto f = lay_out_box_in_line(b, env.engine, Locator{}, StyleChain(linked), {200 * kPt, 200 * kPt});
  ASSERT_TRUE(f.ok());
  size_t links = 0;
  for (const FrameEntry& e : f->entries())
    if (e.item.kind() == FrameItem::Kind::Link) {
      ++links;
      EXPECT_EQ(e.item.as_link().area, f->size);
      EXPECT_EQ(e.pos, (Point{0, 0}));
    }
  EXPECT_EQ(links, 1u);
}

TEST(BoxInLine, CollectedIntoTheParagraph) {
  FlowEnv env;
  Value fixed = box(std::nullopt, [](BoxElem& e) { e.width = Sizing::of_rel(box_pt_rel(20)); });
  Value fr = box(std::nullopt, [](BoxElem& e) { e.width = Sizing::of_fr(Fr{2}); });
  Value space = make_content(SpaceElem{});
  auto collect = [&](const std::vector<Value>& values) {
    std::vector<ContentStylePair> children;
    // Bound by reference because the child stores the address: a copy would die at the end of its
    // iteration and leave the pointer dangling.
    for (const Value& v : values) children.push_back({&v, StyleChain()});
    SplitLocator locator;
    ParagraphConfig config;
    auto r = collect_inline_items(children, env.engine, locator, config, Size{200 * kPt, 1e9});
    EXPECT_TRUE(r.ok());
    return std::move(*r);
  };
  std::vector<Value> both{fr, space, fixed};
  Collection c = collect(both);
  EXPECT_TRUE(env.warnings().empty());
  ASSERT_EQ(c.segments.size(), 3u);
  // The width of a fractional box depends on what the rest of the line leaves, so it is carried as
  // spacing with the box attached. The fixed box at index 2 already has its frame.
  const FrSpacingItem* share = c.segments[0].as_item()->as_fr_spacing();
  ASSERT_TRUE(share && share->box);
  EXPECT_EQ(share->fr, 2);
  const Frame* laid = c.segments[2].as_item()->as_frame();
  ASSERT_TRUE(laid);
  EXPECT_DOUBLE_EQ(laid->size.x, 20 * kPt);
  EXPECT_EQ(c.text, "  \uFFFC");  // the share's space, the space, the box
}

}  // namespace
}  // namespace orvel::layout
