// Alignment columns of a row and the cells of math grids.
#include "orvel-library/math/ir/multiline.h"

#include <gtest/gtest.h>

#include "math_ir_env.h"
#include "orvel-library/math/ir/debug.h"

using namespace orvel::library;
namespace orvel::library::math {
using namespace orvel::library::math::testing;

namespace {

using C = MathClass;

// Tokens: a letter a normal glyph, "=" relation, "+" binary, "&" an
// alignment point, "t" a tag, "p" an ignorant component.
std::vector<MathIrEntry> row(std::string_view tokens) {
  std::vector<MathIrEntry> out;
  for (char t : tokens) {
    std::string s(1, t);
    // An alignment point is an entry of its own, not an item, so it has no class or component to
    // set.
    if (t == '&') out.push_back(MathIrEntry::align_point());
    else if (t == '=') out.push_back(entry(glyph(s, C::Relation)));
    else if (t == '+') out.push_back(entry(glyph(s, C::Binary)));
    else if (t == 't') out.push_back(entry(MathIrItem(Tag{})));
    else if (t == 'p') {
      // No class is given here, so only the ignorant flag sets this component apart from a plain
      // one.
      MathIrItem g = glyph(s, std::nullopt);
      g.component().ignorant = true;
      out.push_back(entry(std::move(g)));
    } else out.push_back(entry(glyph(s, C::Normal)));
  }
  return out;
}

// Columns separated by "|", items by " ", a flagged operator marked "^".
std::string columns(std::string_view tokens) {
  // The chain refers to this list, so it is declared before the columns and goes away after them.
  Styles none;
  std::vector<MathIrEntry> entries = row(tokens);
  MathItems cols = split_at_align_points(entries, StyleChain(none));
  std::string out;
  auto one = [&](const MathIrItem& it) {
    // A tag carries no component, so this test has to come before component() is called.
    if (it.is_tag()) { out += "t"; return; }
    const MathComponent& c = it.component();
    if (c.suppress_lspace) out += "^";
    out += c.kind.glyph().text;
  };
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) out += '|';
    const MathComponent* c = cols[i].as_component();
    // A column of several items is a Run, while a column of one item is that item itself, so both
    // shapes are read. An empty column is a Run without children and prints nothing, which is why
    // "&" alone yields "|".
    if (c && c->kind.kind() == MathIrKind::Kind::Run) {
      for (size_t j = 0; j < c->kind.run().size(); ++j) {
        if (j) out += ' ';
        one(c->kind.run()[j]);
      }
    } else {
      one(cols[i]);
    }
  }
  return out;
}

// An operator loses its left space when it leads the second or fourth column, but not the third:
// "a&=b&+c" flags "=" and leaves "+" alone, while "a&=b&c&+d" flags both. A tag or an ignorant
// component ahead of the operator does not count as leading, so "a&t=b" still flags "=". In
// "a&b=c" the letter b leads, so nothing is flagged.
TEST(MathAlignment, ColumnsAndTheOperatorsThatLoseTheirLeftSpace) {
  struct Case {
    const char* tokens;
    const char* want;
  };
  const Case cases[] = {
      {"a&=b", "a|^= b"},
      {"a&=b&+c", "a|^= b|+ c"},
      {"&a", "|a"},
      {"a&t=b", "a|t ^= b"},
      {"a&p=b", "a|p ^= b"},
      {"a&b=c", "a|b = c"},
      {"a&=b&c&+d", "a|^= b|c|^+ d"},
      {"&", "|"},
  };
  for (const Case& c : cases) EXPECT_EQ(columns(c.tokens), c.want) << c.tokens;
}

// next_math_row moves pos forward on each call and returns nothing once the entries are used up.
// Breaks belong to no row, so two in a row enclose an empty one and the sizes are 1, 0, 1.
TEST(MathAlignment, RowsComeFromLineBreaks) {
  std::vector<MathIrEntry> entries;
  entries.push_back(entry(glyph("a", C::Normal)));
  entries.push_back(MathIrEntry::linebreak());
  entries.push_back(MathIrEntry::linebreak());
  entries.push_back(entry(glyph("b", C::Normal)));
  std::span<MathIrEntry> all(entries);
  size_t pos = 0;
  std::vector<size_t> sizes;
  while (auto r = next_math_row(all, pos)) sizes.push_back(r->size());
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 0, 1}));
}

TEST(MathAlignment, GridCellsArePaddedPerColumnAndWarnAboutBreaks) {
  MathEnv env;
  Value a_b = seq({sym("a"), align(), sym("b")});
  Value c = sym("c");
  Value only_align = align();
  Value empty = seq({});
  Value broken = seq({sym("x"), linebreak(), sym("y")});
  // The span is set only so that the warning can be traced back to this cell.
  broken.set_span(42);
  // The grid holds pointers, which is why every cell is a named local that lasts through the call.
  const std::vector<std::vector<const Value*>> grid = {
      {&a_b, &broken}, {&c, &empty}, {&only_align, &c}};
  GridSettings settings;
  settings.cell_name = "elements";
  auto made = resolve_cells(env.ctx, env.root, grid, 9, settings);
  ASSERT_TRUE(made.ok()) << join_messages(made.error());
  const MathComponent& table_c = made->component();
  EXPECT_EQ(table_c.span, 9u);
  EXPECT_EQ(table_c.size, MathSize::Text);  // the element's, not the cells'
  const TableItem& table = table_c.kind.table();
  ASSERT_EQ(table.rows.size(), 3u);
  // The first column has two alignment columns everywhere.
  for (const auto& r : table.rows) {
    EXPECT_EQ(r[0].size(), 2u);
    EXPECT_EQ(r[1].size(), 1u);
  }
  // Indices are row, grid column, alignment column: this is the padding after "c", whose cell has
  // one alignment column where its neighbours in the grid column have two. It takes the style of
  // the cells, script size and cramped, although the root chain is neither.
  const MathComponent& pad = table.rows[1][0][1].component();
  EXPECT_TRUE(pad.kind.run().empty());
  EXPECT_EQ(pad.size, MathSize::Script);
  EXPECT_TRUE(pad.cramped);
  // A cell of only "&" is two empty columns; an empty one an empty run.
  EXPECT_TRUE(table.rows[2][0][0].component().kind.run().empty());
  EXPECT_TRUE(table.rows[2][0][1].component().kind.run().empty());
  EXPECT_TRUE(table.rows[1][1][0].component().kind.run().empty());
  // x and y share one row, with one warning.
  EXPECT_EQ(table.rows[0][1][0].component().kind.run().size(), 2u);
  // Only the cell with x and y holds a break, so the other five add no warning.
  ASSERT_EQ(env.sink.warnings().size(), 1u);
  const Diagnostic& w = env.sink.warnings()[0];
  EXPECT_EQ(std::string(w.message.view()), "linebreaks are ignored in elements");
  // The warning points at the cell (42), not at the table (9).
  EXPECT_EQ(w.span, 42u);
  ASSERT_EQ(w.hints.size(), 1u);
  EXPECT_EQ(std::string(w.hints[0].text.view()), "use commas instead to separate each line");
  // Entries gathered while the cells were resolved must not stay in the shared context, or a later
  // resolution would find them there.
  EXPECT_EQ(env.ctx.entries.size(), 0u);
}

}  // namespace

}  // namespace orvel::library::math
