/*
 * Checks how link, hide and shift settings taken from a style chain change a finished frame. Each
 * case builds a small frame, resolves or passes the chain, lets the call under test edit the frame
 * in place, then reads back its entries, baseline and size. Shifts also take an engine, since
 * their script cases depend on the font family.
 */
#include "orvel-layout/inline/modifiers.h"

#include <gtest/gtest.h>

#include "inline_fixtures.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/text/script.h"

namespace orvel::layout {
namespace {

using namespace testing;

// The shape goes in first, so entries()[0] is the shape until hiding removes it.
Frame frame_with_tag_and_shape() {
  Frame f(Size{20, 10});
  f.baseline = 8;
  push_frame_item(f, Point{1, 1}, FrameItem::shape(make_rc<Shape>()));
  push_frame_item(f, Point{0, 0}, FrameItem::tag(make_rc<TagItem>(Tag{})));
  return f;
}

TEST(LinkAndHide, NoModifiersLeaveTheSharedList) {
  Frame f = frame_with_tag_and_shape();
  Frame copy = f;
  TextStyles s;
  apply_link_and_hide(f, link_and_hide_state_in(s.chain()), std::nullopt);
  // Comparing the list pointers catches a needless clone, which comparing the contents would miss.
  EXPECT_EQ(f.shared_items().get(), copy.shared_items().get());
}

TEST(LinkAndHide, LinkOnTopAndHidingKeepsTags) {
  Destination d;
  d.url = Str("https://example.org");
  TextStyles s;
  s.with_style(link_current_property(d));
  LinkAndHide m = link_and_hide_state_in(s.chain());
  ASSERT_TRUE(m.link);
  Frame f = frame_with_tag_and_shape();
  apply_link_and_hide(f, m, std::nullopt);
  ASSERT_EQ(f.item_count(), 3u);
  const FrameEntry& last = f.entries().back();
  ASSERT_EQ(last.item.kind(), FrameItem::Kind::Link);
  EXPECT_EQ(last.pos, (Point{0, 0}));
  EXPECT_EQ(last.item.as_link().area, (Size{20, 10}));

  Frame g = frame_with_tag_and_shape();
  // The first pair moves the origin to (-2, -3), and both pairs widen the area: 20 + 2 + 4 = 26 by
  // 10 + 3 + 5 = 18.
  apply_link_and_hide(g, m, LinkExtension{{2, 3}, {4, 5}});
  EXPECT_EQ(g.entries().back().pos, (Point{-2, -3}));
  EXPECT_EQ(g.entries().back().item.as_link().area, (Size{26, 18}));

  TextStyles hidden;
  hidden.with_style(link_current_property(d)).with_style(hide_hidden_property(true));
  Frame h = frame_with_tag_and_shape();
  apply_link_and_hide(h, link_and_hide_state_in(hidden.chain()), std::nullopt);
  // With both styles set, neither the shape nor a link remains, yet the frame keeps its size and
  // so its space.
  ASSERT_EQ(h.item_count(), 1u);
  EXPECT_EQ(h.entries()[0].item.kind(), FrameItem::Kind::Tag);
  EXPECT_EQ(h.size, (Size{20, 10}));
}

TEST(TextShift, BaselineAndScriptOffsets) {
  Engine e;
  TextStyles down;
  down.with(text_field::kBaseline, Length::pt(-2));
  Frame f = frame_with_tag_and_shape();
  apply_text_shift(e.engine, f, down.chain());
  // The shift is -254, taking the baseline from 8 to -246 and the shape's y from 1 to -253, while
  // the size stays put.
  EXPECT_DOUBLE_EQ(*f.baseline, 8 - 2 * 127.0);
  EXPECT_DOUBLE_EQ(f.entries()[0].pos.y, 1 - 2 * 127.0);
  EXPECT_EQ(f.size, (Size{20, 10}));

  // Returns how far the baseline moved from its initial 8; negative means up.
  auto shifted = [&](const char* family, ShiftKind kind) {
    ShiftSettings settings;
    settings.kind = kind;
    TextStyles s;
    s.font({family}).size_pt(10).with(text_field::kScriptShift, ScriptShift{settings});
    Frame g = frame_with_tag_and_shape();
    apply_text_shift(e.engine, g, s.chain());
    return *g.baseline - 8;
  };
  EXPECT_NEAR(shifted("Test Latin", ShiftKind::Super), -0.4 * 10 * 127, 1e-9);
  EXPECT_NEAR(shifted("Test Latin", ShiftKind::Sub), 0.15 * 10 * 127, 1e-9);
  // The same size gives -635 here against -508 for Test Latin, so the offset follows the family
  // and not just the size.
  EXPECT_NEAR(shifted("Test No Eacute", ShiftKind::Super), -0.5 * 10 * 127, 1e-9);
  EXPECT_NEAR(shifted("Test No Eacute", ShiftKind::Sub), 0.2 * 10 * 127, 1e-9);
}

}  // namespace
}  // namespace orvel::layout
