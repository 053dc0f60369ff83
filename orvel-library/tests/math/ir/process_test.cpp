// Processing a math list: operator classes, class spacing, spaces, weak
// spacing and line breaks.
#include "orvel-library/math/ir/process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math_ir_env.h"
#include "orvel-library/math/ir/debug.h"

using namespace orvel::library;
namespace orvel::library::math {
using namespace orvel::library::math::testing;

namespace {

using C = MathClass;

// A list written as tokens: a letter is a normal glyph, "+" vary, "=" a
// relation, "," punctuation, "(" and ")" opening and closing, "_" a space,
// "S" a spaced text-like component, "P" an ignorant one, "N" a class-none
// glyph, "L" a large operator, "/" a line break, "&" an alignment point.
std::vector<MathIrEntry> process_list(std::string_view tokens, MathSize size = MathSize::Text) {
  std::vector<MathIrEntry> out;
  for (char t : tokens) {
    std::string s(1, t);
    switch (t) {
      case '+': out.push_back(entry(glyph(s, C::Vary, size))); break;
      case '=': out.push_back(entry(glyph(s, C::Relation, size))); break;
      case ',': out.push_back(entry(glyph(s, C::Punctuation, size))); break;
      case '(': out.push_back(entry(glyph(s, C::Opening, size))); break;
      case ')': out.push_back(entry(glyph(s, C::Closing, size))); break;
      case 'L': out.push_back(entry(glyph(s, C::Large, size))); break;
      case 'N': out.push_back(entry(glyph(s, std::nullopt, size))); break;
      case '_': out.push_back(entry(MathIrItem::space())); break;
      case '/': out.push_back(MathIrEntry::linebreak()); break;
      case '&': out.push_back(MathIrEntry::align_point()); break;
      case 'S': {
        MathIrItem g = glyph(s, C::Alphabetic, size);
        g.component().spaced = true;
        out.push_back(entry(std::move(g)));
        break;
      }
      case 'P': {
        MathIrItem g = glyph(s, std::nullopt, size);
        g.component().ignorant = true;
        out.push_back(entry(std::move(g)));
        break;
      }
      default: out.push_back(entry(glyph(s, C::Normal, size))); break;
    }
  }
  return out;
}

// One token per processed entry: the glyph's text with its class when it
// changed from the input's, its spacing as "<t" (thin), "<m", "<k" (thick)
// before and ">t" ... after; "_" for a kept space, "w<width>" for spacing.
std::string process_shape(const ProcessedRun& run) {
  auto sp = [](double v) {
    if (std::abs(v - kThinSpace) < 1e-9) return "t";
    if (std::abs(v - kMediumSpace) < 1e-9) return "m";
    if (std::abs(v - kThickSpace) < 1e-9) return "k";
    return v == 0 ? "0" : "?";
  };
  std::string out;
  for (const MathIrEntry& e : run.items) {
    if (!out.empty()) out += ' ';
    if (e.is_linebreak()) { out += '/'; continue; }
    if (e.is_align_point()) { out += '&'; continue; }
    const MathIrItem& it = e.item();
    if (it.is_space()) { out += '_'; continue; }
    if (it.is_spacing()) { out += "w" + std::to_string(static_cast<int>(it.spacing().width())); continue; }
    if (it.is_tag()) { out += "tag"; continue; }
    const MathComponent& c = it.component();
    if (c.lspace) out += std::string("<") + sp(*c.lspace);
    out += c.kind.glyph().text;
    if (c.cls == C::Binary) out += "!bin";
    if (c.rspace) out += std::string(">") + sp(*c.rspace);
  }
  return out;
}

std::string processed(std::string_view tokens, MathSize size = MathSize::Text) {
  std::vector<MathIrEntry> in = process_list(tokens, size);
  return process_shape(process_math_run(in, false));
}

TEST(MathProcess, ClassSpacingBetweenNeighbours) {
  struct Case {
    const char* tokens;
    MathSize size;
    const char* want;
  };
  const Case cases[] = {
      // A vary operator after an operand is binary; the spaces go.
      {"a_+_b", MathSize::Text, "a <m+!bin>m b"},
      // Nothing before it: it stays vary, and nothing spaces it.
      {"+_b", MathSize::Text, "+ b"},
      // Thin after the comma, nothing before it.
      {"f(x),_y", MathSize::Text, "f ( x ) ,>t y"},
      {"f(x),_y", MathSize::Script, "f ( x ) , y"},
      {"a_=_b", MathSize::Text, "a <k=>k b"},
      // Relations in script size are not spaced.
      {"a_=_b", MathSize::Script, "a = b"},
      // Two relations in a row: nothing between them.
      {"a==b", MathSize::Text, "a <k= =>k b"},
      // A space survives beside a spaced component.
      {"S_x", MathSize::Text, "S _ x"},
      {"a_x", MathSize::Text, "a x"},
      // A class-none component is spaced as a normal one.
      {"N+b", MathSize::Text, "N <m+!bin>m b"},
      // A large operator gets a thin space after it, none before an opening.
      {"Lx", MathSize::Text, "L>t x"},
      {"L(", MathSize::Text, "L ("},
      // An ignorant component neither separates nor takes spacing.
      {"aP+b", MathSize::Text, "a P <m+!bin>m b"},
      // A space at the end is never kept.
      {"S_", MathSize::Text, "S"},
  };
  for (const Case& c : cases) EXPECT_EQ(processed(c.tokens, c.size), c.want) << c.tokens;
}

TEST(MathProcess, SpacingAlreadyDecidedIsNeverOverwritten) {
  std::vector<MathIrEntry> in = process_list("a+b");
  in[1].item().component().lspace = 0.0;
  in[0].item().component().rspace = 0.0;
  EXPECT_EQ(process_shape(process_math_run(in, false)), "a>0 <0+!bin>m b");
}

SpacingItem weak_em(double em) { return SpacingItem{0, em, 10, true}; }

TEST(MathProcess, WeakSpacingCollapsesAndVanishesAtTheEnds) {
  std::vector<MathIrEntry> in;
  in.push_back(entry(MathIrItem(weak_em(3))));  // at the start: gone
  in.push_back(entry(glyph("a", C::Normal)));
  in.push_back(entry(MathIrItem(weak_em(1))));
  in.push_back(entry(MathIrItem(weak_em(2))));  // merges into the 1em one
  in.push_back(entry(glyph("b", C::Normal)));
  in.push_back(entry(MathIrItem(weak_em(1))));  // at the end: gone
  EXPECT_EQ(process_shape(process_math_run(in, false)), "a w20 b");

  // A narrower one after a wider one leaves the wider.
  std::vector<MathIrEntry> wide;
  wide.push_back(entry(glyph("a", C::Normal)));
  wide.push_back(entry(MathIrItem(weak_em(2))));
  wide.push_back(entry(MathIrItem(weak_em(1))));
  wide.push_back(entry(glyph("b", C::Normal)));
  EXPECT_EQ(process_shape(process_math_run(wide, false)), "a w20 b");
}

TEST(MathProcess, ExplicitSpacingCutsClassSpacing) {
  std::vector<MathIrEntry> in = process_list("a");
  in.push_back(entry(MathIrItem(SpacingItem{127, 0, 0, false})));
  for (auto& e : process_list("=b")) in.push_back(std::move(e));
  EXPECT_EQ(process_shape(process_math_run(in, false)), "a w127 =>k b");
}

TEST(MathProcess, SpacingWidthsAreSanitised) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ((SpacingItem{5, 1e300, 1e300, true}.width()), 5);
  EXPECT_EQ((SpacingItem{5, inf, 0, true}.width()), 5);
  EXPECT_EQ((SpacingItem{inf, 1, -inf, true}.width()), inf);
  EXPECT_EQ((SpacingItem{inf, -1, inf, true}.width()), inf);
  EXPECT_EQ((SpacingItem{std::nan(""), 1, 1, true}.width()), 0);

  // An overflowing weak spacing is compared by its absolute part alone.
  std::vector<MathIrEntry> in;
  in.push_back(entry(glyph("a", C::Normal)));
  in.push_back(entry(MathIrItem(SpacingItem{10, 0, 0, true})));
  in.push_back(entry(MathIrItem(SpacingItem{5, 1e300, 1e300, true})));
  in.push_back(entry(glyph("b", C::Normal)));
  ProcessedRun run = process_math_run(in, false);
  ASSERT_EQ(run.items.size(), 3u);
  EXPECT_EQ(run.items[1].item().spacing().abs, 10);
}

TEST(MathProcess, LineBreaksAndAlignmentPoints) {
  {
    std::vector<MathIrEntry> in = process_list("a/b/");
    ProcessedRun run = process_math_run(in, false);
    EXPECT_EQ(process_shape(run), "a / b");  // the trailing break goes, uncounted
    EXPECT_EQ(run.linebreaks, 1u);
    EXPECT_TRUE(run.saw_linebreak);
  }
  {
    std::vector<MathIrEntry> in = process_list("a/b");
    ProcessedRun run = process_math_run(in, true);
    EXPECT_EQ(process_shape(run), "a b");
    EXPECT_EQ(run.linebreaks, 0u);
    EXPECT_TRUE(run.saw_linebreak);
  }
  {
    // A break cuts spacing; an alignment point does not.
    std::vector<MathIrEntry> in = process_list("a/=b&=c");
    ProcessedRun run = process_math_run(in, false);
    EXPECT_EQ(process_shape(run), "a / =>k b & <k=>k c");
    EXPECT_TRUE(run.saw_align_point);
  }
}

TEST(MathProcess, ShortListsStayInlineLongOnesAllocateOnce) {
  std::vector<MathIrEntry> small = process_list("a+b=c");
  EXPECT_TRUE(process_math_run(small, false).items.is_inline());
  std::vector<MathIrEntry> long_list = process_list("a+b=c+d=e+f");
  ProcessedRun run = process_math_run(long_list, false);
  EXPECT_FALSE(run.items.is_inline());
  EXPECT_EQ(run.items.size(), 11u);
  // Moving a run keeps its entries.
  ProcessedRun moved = std::move(run);
  EXPECT_EQ(process_shape(moved), "a <m+!bin>m b <k=>k c <m+!bin>m d <k=>k e <m+!bin>m f");
  std::vector<MathIrEntry> small_again = process_list("a+b=c");
  ProcessedRun small_run = process_math_run(small_again, false);
  ProcessedRun small_moved = std::move(small_run);
  EXPECT_EQ(process_shape(small_moved), "a <m+!bin>m b <k=>k c");
}

}  // namespace

}  // namespace orvel::library::math
