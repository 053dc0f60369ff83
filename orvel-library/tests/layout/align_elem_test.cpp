/*
 * Checks how an alignment is found among positional arguments and how alignments fold along a
 * style chain. A value on one axis leaves the other axis to outer styles and finally to the
 * default, start + top. The tests set own_field, which shows what the element itself holds,
 * against read_field, which resolves the field through styles and default.
 */
#include "orvel-library/layout/align_elem.h"

#include <gtest/gtest.h>

#include "elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using H = HorizontalAlignment;
using V = VerticalAlignment;

Value align_elem_al(Alignment a) { return alignment_into_value(a); }
Value hor(H h) { return align_elem_al(Alignment::horizontal(h)); }
Value ver(V v) { return align_elem_al(Alignment::vertical(v)); }
Value align_elem_body() { return text_element_content(Str("x")); }

// Goes through the element's real set rule. Success is checked before the result is dereferenced,
// so a bad fixture stops here.
Styles set_align(Value a) {
  auto s = set_elem(element_record<AlignElem>(), make_args({{nullptr, std::move(a)}}));
  support::expect(s.ok(), "the set rule succeeds");
  return *s;
}

}  // namespace

TEST(AlignConstruct, FindsTheAlignmentWhereverItStands) {
  const ElementRecord& rec = element_record<AlignElem>();
  // The alignment is recognized by its type and not its position, so both orders build equal
  // elements.
  auto first = construct_elem(rec, make_args({{nullptr, hor(H::Center)}, {nullptr, align_elem_body()}}));
  auto last = construct_elem(rec, make_args({{nullptr, align_elem_body()}, {nullptr, hor(H::Center)}}));
  ASSERT_TRUE(first && last);
  EXPECT_TRUE(value_equal(*first, *last));
  EXPECT_EQ(own_field(*first, "alignment"), "center");

  auto bare = construct_elem(rec, make_args({{nullptr, align_elem_body()}}));
  ASSERT_TRUE(bare);
  // The default is not stored in the element and appears only when the field is read.
  EXPECT_EQ(own_field(*bare, "alignment"), "unset");
  EXPECT_EQ(read_field(*bare, "alignment"), "start + top");

  // A lone alignment fills the alignment parameter and is not taken as the body, which is then
  // missing.
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{nullptr, hor(H::Left)}}))),
            "error: missing argument: body @100");
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{"alignment", hor(H::Left)}, {nullptr, align_elem_body()}}))),
            "error: unexpected argument: alignment @20");
  // The style reads in the next test pass 0 as the field id, which relies on this order of fields.
  EXPECT_EQ(rec.field_id("alignment"), std::optional<uint8_t>(0));
  EXPECT_EQ(rec.field_id("body"), std::optional<uint8_t>(1));
}

TEST(AlignStyles, OneAxisValuesTakeTheOtherFromOutside) {
  const ElementRecord& rec = element_record<AlignElem>();
  // Chains inner on top of outer, so inner takes precedence on each axis it sets.
  auto read = [&](const Styles& outer, const Styles& inner) {
    StyleChain o(outer);
    StyleChain chain = o.chain(inner);
    return alignment_repr(style_get_alignment(chain, rec, 0, AlignElem::default_alignment()));
  };
  Styles none;
  EXPECT_EQ(read(none, none), "start + top");
  EXPECT_EQ(read(none, set_align(hor(H::Center))), "center + top");
  // The inner list gives only bottom and the outer only right, so each fills one axis. An inner
  // value with both axes, as in the last of these reads, leaves nothing for the outer one.
  EXPECT_EQ(read(set_align(hor(H::Right)), set_align(ver(V::Bottom))), "right + bottom");
  EXPECT_EQ(read(set_align(hor(H::Right)), set_align(ver(V::Horizon))), "right + horizon");
  EXPECT_EQ(read(set_align(ver(V::Bottom)), set_align(align_elem_al(Alignment::both(H::Left, V::Top)))),
            "left + top");
  EXPECT_EQ(set_outcome(rec, make_args({})), "");
}

TEST(AlignStyles, OwnValueFoldsOnReadButMaterializesAsItIs) {
  const ElementRecord& rec = element_record<AlignElem>();
  Styles outer = set_align(hor(H::Right));
  StyleChain chain(outer);
  auto own = construct_elem(rec, make_args({{nullptr, ver(V::Horizon)}, {nullptr, align_elem_body()}}));
  auto bare = construct_elem(rec, make_args({{nullptr, align_elem_body()}}));
  ASSERT_TRUE(own && bare);
  EXPECT_EQ(read_field(*own, "alignment", chain), "right + horizon");
  Value kept = *own;
  field_of(kept, "alignment").materialize(kept, chain);
  // The field was already set, so materialize leaves its single axis alone and does not write the
  // folded "right + horizon" into it.
  EXPECT_EQ(own_field(kept, "alignment"), "horizon");
  Value filled = *bare;
  field_of(filled, "alignment").materialize(filled, chain);
  // An unset field is filled with the folded result, right from the chain and top from the
  // default.
  EXPECT_EQ(own_field(filled, "alignment"), "right + top");
}
