// Compound math items: the chains that carry attachments into nested attach
// elements, scripts items, and the checks of a matrix's augmentation lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "math_ir_env.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/ir/debug.h"
#include "orvel-library/math/ir/scripts.h"
#include "orvel-library/math/matrix.h"

using namespace orvel::library;
namespace orvel::library::math {
using namespace orvel::library::math::testing;

namespace {

std::string compound_text_of(const std::optional<Value>& v) {
  if (!v) return "-";
  return std::string(v->as_content().elem->name);
}

// Values of every node but the end one, front first.
std::string chain_text(const HandedDown& first) {
  std::string out;
  for (const HandedDown* n = &first; n->next; n = n->next) {
    if (!out.empty()) out += ' ';
    out += n->value ? "v" : "-";
  }
  return out;
}

TEST(MathHandedDown, TakingShiftsTheChainAndGivingBackRestoresIt) {
  HandedDown end;
  EXPECT_FALSE(take_handed_down(end).has_value());  // the end node alone

  HandedDown second{sym("b"), &end};
  HandedDown first{txt("a"), &second};
  std::optional<Value> a = take_handed_down(first);
  EXPECT_EQ(compound_text_of(a), "text");
  EXPECT_EQ(chain_text(first), "v -");
  EXPECT_EQ(compound_text_of(first.value), "symbol");
  EXPECT_EQ(compound_text_of(take_handed_down(first)), "symbol");
  EXPECT_EQ(chain_text(first), "- -");
  EXPECT_FALSE(take_handed_down(first).has_value());

  // Take, then give back: every node as before.
  HandedDown one_end;
  HandedDown one{sym("c"), &one_end};
  std::optional<Value> c = take_handed_down(one);
  EXPECT_EQ(chain_text(one), "-");
  give_back_handed_down(one, std::move(c));
  EXPECT_EQ(chain_text(one), "v");
  give_back_handed_down(one, std::nullopt);  // giving back none changes nothing
  EXPECT_EQ(chain_text(one), "v");
  EXPECT_FALSE(one_end.value.has_value());
}

TEST(MathHandedDown, NestedAttachmentsMergeIntoOneScriptsItem) {
  MathEnv env;
  AttachElem inner;
  inner.base = ContentValue{sym("x")};
  inner.t = OptionalContent{ContentValue{sym("a")}};
  AttachElem outer;
  outer.base = ContentValue{make_content(std::move(inner))};
  outer.t = OptionalContent{ContentValue{sym("b")}};
  outer.b = OptionalContent{ContentValue{sym("c")}};
  auto made = env.item(make_content(std::move(outer)));
  ASSERT_TRUE(made.ok()) << join_messages(made.error());
  ASSERT_EQ(made->component().kind.kind(), MathIrKind::Kind::Scripts);
  const ScriptsItem& s = made->component().kind.scripts();
  // The inner top wins and moves to the top right; the outer bottom fills
  // the empty bottom right.
  EXPECT_FALSE(s.t || s.b);
  ASSERT_TRUE(s.tr && s.br);
  EXPECT_EQ(s.tr->component().kind.glyph().text, "\xF0\x9D\x91\x8E");  // 𝑎
  EXPECT_EQ(s.br->component().kind.glyph().text, "\xF0\x9D\x91\x90");  // 𝑐
  // Both sides are in script size; only the bottom one is cramped.
  EXPECT_EQ(s.tr->component().size, MathSize::Script);
  EXPECT_FALSE(s.tr->component().cramped);
  EXPECT_EQ(s.br->component().size, MathSize::Script);
  EXPECT_TRUE(s.br->component().cramped);
  EXPECT_EQ(s.base.component().kind.kind(), MathIrKind::Kind::Glyph);
}

// Attachments side by side share the chains of their sides, and a script
// with attachments of its own in between leaves each side as it should be:
// top in script size, bottom in script size and cramped, one level deeper
// in script-script size.
TEST(MathHandedDown, NeighbouringAttachmentsEachKeepTheirSides) {
  MathEnv env;
  auto attach = [](Value base, std::optional<Value> t, std::optional<Value> b) {
    AttachElem e;
    e.base = ContentValue{std::move(base)};
    if (t) e.t = OptionalContent{ContentValue{std::move(*t)}};
    if (b) e.b = OptionalContent{ContentValue{std::move(*b)}};
    return make_content(std::move(e));
  };
  EcoVec<Value> row;
  row.push_back(attach(sym("x"), sym("a"), std::nullopt));
  row.push_back(attach(sym("y"), sym("b"), sym("c")));
  row.push_back(attach(sym("z"), attach(sym("p"), std::nullopt, sym("q")), sym("d")));
  row.push_back(attach(sym("w"), sym("e"), sym("f")));
  auto made = env.item(content_sequence(std::move(row)));
  ASSERT_TRUE(made.ok()) << join_messages(made.error());
  const MathItems& items = made->component().kind.run();
  ASSERT_EQ(items.size(), 4u);
  auto scripts = [&](size_t i) -> const ScriptsItem& {
    return items[i].component().kind.scripts();
  };
  struct Side {
    const MathIrItem* item;
    MathSize size;
    bool cramped;
  };
  const ScriptsItem& inner = scripts(2).tr->component().kind.scripts();
  const Side sides[] = {
      {&*scripts(0).tr, MathSize::Script, false}, {&*scripts(1).tr, MathSize::Script, false},
      {&*scripts(1).br, MathSize::Script, true},  {&inner.base, MathSize::Script, false},
      {&*inner.br, MathSize::ScriptScript, true}, {&*scripts(2).br, MathSize::Script, true},
      {&*scripts(3).tr, MathSize::Script, false}, {&*scripts(3).br, MathSize::Script, true},
  };
  for (size_t i = 0; i < std::size(sides); ++i) {
    EXPECT_EQ(sides[i].item->component().size, sides[i].size) << i;
    EXPECT_EQ(sides[i].item->component().cramped, sides[i].cramped) << i;
  }
  // Neighbours on one chain share a side's chain.
  EXPECT_EQ(scripts(0).tr->component().styles.begin(), scripts(1).tr->component().styles.begin());
  EXPECT_EQ(scripts(2).br->component().styles.begin(), scripts(3).br->component().styles.begin());
}

TEST(MathHandedDown, ScriptsTakeTheClassOfTheirBase) {
  MathEnv env;
  Tag tag;
  tag.kind = Tag::Kind::End;
  struct Case {
    MathIrItem base;
    std::optional<MathClass> cls;
  };
  Case cases[] = {{MathIrItem::space(), MathClass::Space},
                  {MathIrItem(std::move(tag)), MathClass::Special},
                  {MathIrItem(SpacingItem{}), MathClass::Space},
                  {glyph("+", MathClass::Vary), MathClass::Vary},
                  {empty_run(env.root), std::nullopt}};
  for (Case& c : cases) {
    MathIrItem made = build_scripts(std::move(c.base), {}, env.root);
    EXPECT_EQ(made.component().cls, c.cls);
    EXPECT_EQ(made.component().span, kDetachedSpan);
  }
}

Value matrix(size_t rows, size_t columns, AugmentOffsets hline, AugmentOffsets vline) {
  MatElem m;
  for (size_t r = 0; r < rows; ++r) {
    MatRow& row = m.rows.emplace_back();
    for (size_t c = 0; c < columns; ++c) row.cells.push_back(ContentValue{sym("x")});
  }
  Augment a;
  a.hline = std::move(hline);
  a.vline = std::move(vline);
  m.augment = std::optional<Augment>(std::move(a));
  return make_content(std::move(m));
}

TEST(MathGrid, AugmentationOffsetsAreCheckedAgainstTheGrid) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    size_t rows, columns;
    AugmentOffsets hline, vline;
    const char* error;  // null: accepted
  } cases[] = {
      {2, 2, {-2, -1, 0, 1, 2}, {}, nullptr},
      {2, 2, {3}, {}, "cannot draw a horizontal line at offset 3 in a matrix with 2 rows"},
      {2, 2, {-3}, {}, "cannot draw a horizontal line at offset -3 in a matrix with 2 rows"},
      // Columns are those of the first row.
      {2, 3, {}, {-3, 3}, nullptr},
      {2, 3, {}, {4}, "cannot draw a vertical line at offset 4 in a matrix with 3 columns"},
      // Horizontal lines are checked first.
      {2, 2, {5}, {5}, "cannot draw a horizontal line at offset 5 in a matrix with 2 rows"},
      // The smallest integer has no magnitude of its own type.
      {2, 2, {}, {kMin},
       "cannot draw a vertical line at offset -9223372036854775808 in a matrix with 2 columns"},
      {2, 2, {kMin}, {},
       "cannot draw a horizontal line at offset -9223372036854775808 in a matrix with 2 rows"},
      {0, 0, {0}, {0}, nullptr},
      {1, 0, {1, -1}, {0}, nullptr},
      {0, 0, {}, {1}, "cannot draw a vertical line at offset 1 in a matrix with 0 columns"},
  };
  for (Case& c : cases) {
    MathEnv env;
    auto made = env.item(matrix(c.rows, c.columns, c.hline, c.vline));
    if (!c.error) {
      EXPECT_TRUE(made.ok()) << join_messages(made.error());
      continue;
    }
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(join_messages(made.error()), c.error);
    EXPECT_TRUE(env.ctx.entries.empty());
  }
}

}  // namespace

}  // namespace orvel::library::math
