/*
 * Checks directions and alignments from two sides: as values of the scripting language and as
 * plain C++ types. For the first, a method is looked up by name in its type's scope and run on a
 * list of arguments, and the outcome comes back as text, either a result's representation or an
 * error with a position, to be compared with a table of expected strings. Addition, folding,
 * equality, hashing and debug text are tested by calling the library functions directly. Small
 * helpers wrap the enums into values so that each table row stays short.
 */
#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/dir.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using H = HorizontalAlignment;
using V = VerticalAlignment;

Value dir(Dir d) { return dir_into_value(d); }
Value dir_align_al(Alignment a) { return alignment_into_value(a); }
Value dir_align_h(H x) { return dir_align_al(Alignment::horizontal(x)); }
Value v(V y) { return dir_align_al(Alignment::vertical(y)); }
Value both(H x, V y) { return dir_align_al(Alignment::both(x, y)); }

// Looks a method up in the scope of the direction type itself, so the tests reach it through the
// same bindings whose order is checked further down.
const FunctionRecord& dir_fn(std::string_view name) {
  return scope_function(dir_type_record().scope(), name);
}
const FunctionRecord& align_fn(std::string_view name) {
  return scope_function(alignment_type_record().scope(), name);
}

// Both values must hold alignments, since the converted results are dereferenced directly. Gives
// the representation of the sum or, on failure, the bare message of the first error, which is why
// the expected texts carry no position.
std::string sum(const Value& a, const Value& b) {
  auto r = add_alignments(*alignment_from_value(a), *alignment_from_value(b));
  return r ? repr_string(*r) : r.error()[0].str();
}

}  // namespace

TEST(Direction, MethodsForEachDirection) {
  struct Case {
    Dir d;
    const char *axis, *sign, *start, *end, *inv;
  };
  // An axis is a string value, so its representation keeps its quotes, while sides and directions
  // print as bare names. The sign is 1 where the start is left or top and -1 where it is right or
  // bottom.
  const Case cases[] = {
      {Dir::Ltr, "\"horizontal\"", "1", "left", "right", "rtl"},
      {Dir::Rtl, "\"horizontal\"", "-1", "right", "left", "ltr"},
      {Dir::Ttb, "\"vertical\"", "1", "top", "bottom", "btt"},
      {Dir::Btt, "\"vertical\"", "-1", "bottom", "top", "ttb"},
  };
  for (const Case& c : cases) {
    // Names the direction in a failure message, as all rows share the same expectations.
    SCOPED_TRACE(dir_repr(c.d));
    EXPECT_EQ(run(dir_fn("axis"), {{nullptr, dir(c.d)}}), c.axis);
    EXPECT_EQ(run(dir_fn("sign"), {{nullptr, dir(c.d)}}), c.sign);
    EXPECT_EQ(run(dir_fn("start"), {{nullptr, dir(c.d)}}), c.start);
    EXPECT_EQ(run(dir_fn("end"), {{nullptr, dir(c.d)}}), c.end);
    EXPECT_EQ(run(dir_fn("inv"), {{nullptr, dir(c.d)}}), c.inv);
  }
  // Inverting twice must lead back: btt becomes ttb, then btt again.
  EXPECT_EQ(dir_inv(dir_inv(Dir::Btt)), Dir::Btt);
}

// Building a direction from a side accepts just left, right, top and bottom. For the left side,
// "from" gives ltr and "to" gives rtl, so the two results of a valid row are always inverses.
TEST(Direction, FromAndToTakeASide) {
  struct Case {
    Value side;
    const char *from, *to;
  };
  // Center, start, horizon and two-axis alignments are all alignments but not sides, so they fail
  // with this one message. The integer row fails earlier, on its type, and so has a different
  // text.
  const char* no_side = "error: cannot convert this alignment to a side @10";
  const Case cases[] = {
      {dir_align_h(H::Left), "ltr", "rtl"},
      {v(V::Top), "ttb", "btt"},
      {dir_align_h(H::Right), "rtl", "ltr"},
      {v(V::Bottom), "btt", "ttb"},
      {dir_align_h(H::Center), no_side, no_side},
      {dir_align_h(H::Start), no_side, no_side},
      {v(V::Horizon), no_side, no_side},
      {both(H::Left, V::Top), no_side, no_side},
      {Value::integer(1), "error: expected alignment, found integer @10",
       "error: expected alignment, found integer @10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(repr_string(c.side));
    EXPECT_EQ(run(dir_fn("from"), {{nullptr, c.side}}), c.from);
    EXPECT_EQ(run(dir_fn("to"), {{nullptr, c.side}}), c.to);
  }
  // Here the missing argument is reported as "side", whereas a method called without its receiver
  // reports "self".
  EXPECT_EQ(run(dir_fn("from"), {}), "error: missing argument: side @100");
}

// The position in the text tells which argument is at fault: 10 for a wrong first one, 21 for a
// surplus second one, and 100 when an argument is missing and there is none to point at.
TEST(Direction, MethodArgumentErrors) {
  EXPECT_EQ(run(dir_fn("inv"), {}), "error: missing argument: self @100");
  EXPECT_EQ(run(dir_fn("inv"), {{nullptr, dir_align_h(H::Left)}}),
            "error: expected direction, found alignment @10");
  EXPECT_EQ(run(dir_fn("inv"), {{nullptr, dir(Dir::Ltr)}, {nullptr, dir(Dir::Ltr)}}),
            "error: unexpected argument @21");
  EXPECT_EQ(run(align_fn("inv"), {{nullptr, dir(Dir::Ltr)}}),
            "error: expected alignment, found direction @10");
}

// Comparing vectors makes the order of the bindings part of the check: the four constants come
// first, then the two constructors, then the methods. A new binding has to be added here at its
// own place.
TEST(Direction, ScopeOrderAndSharedConstants) {
  std::vector<std::string> names;
  for (const auto& entry : dir_type_record().scope()->bindings) names.push_back(entry.key.str());
  EXPECT_EQ(names, (std::vector<std::string>{"ltr", "rtl", "ttb", "btt", "from", "to", "axis",
                                             "sign", "start", "end", "inv"}));
  Scope globals;
  define_dir_constants(globals);
  // The global constant and the one in the type's scope must be equal values, so rtl means the
  // same however it is reached.
  EXPECT_TRUE(value_equal(globals.bindings.find("rtl")->value,
                          dir_type_record().scope()->bindings.find("rtl")->value));
  EXPECT_FALSE(value_equal(dir(Dir::Ltr), dir(Dir::Rtl)));
  EXPECT_EQ(debug_string(dir(Dir::Ttb)), "TTB");
}

TEST(Alignment, MethodsAxisAndInverse) {
  struct Case {
    Value a;
    const char *axis, *inv;
  };
  // A two-axis alignment has no single axis and gives none, but its inverse flips each part on its
  // own: left + bottom becomes right + top. Center and horizon are their own inverses.
  const Case cases[] = {
      {dir_align_h(H::Left), "\"horizontal\"", "right"},
      {dir_align_h(H::Start), "\"horizontal\"", "end"},
      {dir_align_h(H::Center), "\"horizontal\"", "center"},
      {v(V::Horizon), "\"vertical\"", "horizon"},
      {v(V::Top), "\"vertical\"", "bottom"},
      {both(H::Left, V::Bottom), "none", "right + top"},
      {both(H::Center, V::Horizon), "none", "center + horizon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(repr_string(c.a));
    EXPECT_EQ(run(align_fn("axis"), {{nullptr, c.a}}), c.axis);
    EXPECT_EQ(run(align_fn("inv"), {{nullptr, c.a}}), c.inv);
  }
}

TEST(Alignment, AdditionTable) {
  const Value left = dir_align_h(H::Left), right = dir_align_h(H::Right), top = v(V::Top), bottom = v(V::Bottom);
  const Value left_top = both(H::Left, V::Top);
  // The horizontal part is printed first whatever the order of the operands.
  EXPECT_EQ(sum(top, right), "right + top");
  // Beyond the text, the two results must be equal as values, so addition gives the same alignment
  // in either order.
  EXPECT_TRUE(value_equal(*add_alignments(Alignment::vertical(V::Top),
                                          Alignment::horizontal(H::Right)),
                          *add_alignments(Alignment::horizontal(H::Right),
                                          Alignment::vertical(V::Top))));
  EXPECT_EQ(sum(v(V::Bottom), dir_align_h(H::Center)), "center + bottom");
  EXPECT_EQ(sum(left, right), "cannot add two horizontal alignments");
  EXPECT_EQ(sum(top, bottom), "cannot add two vertical alignments");
  // The message names the one-axis operand first even when it stands on the right, as the swapped
  // pairs below show.
  EXPECT_EQ(sum(left, left_top), "cannot add a horizontal and a 2D alignment");
  EXPECT_EQ(sum(left_top, right), "cannot add a horizontal and a 2D alignment");
  EXPECT_EQ(sum(left_top, bottom), "cannot add a vertical and a 2D alignment");
  EXPECT_EQ(sum(top, left_top), "cannot add a vertical and a 2D alignment");
  EXPECT_EQ(sum(left_top, left_top), "cannot add two 2D alignments");
}

// The first argument is the inner alignment and wins on each axis it sets; the second just fills a
// gap. Left folded over center + bottom gives left + bottom, while center + bottom folded over top
// stays unchanged because it has both axes.
TEST(Alignment, FoldTakesTheMissingAxisFromOutside) {
  const Alignment left = Alignment::horizontal(H::Left), right = Alignment::horizontal(H::Right);
  const Alignment top = Alignment::vertical(V::Top), bottom = Alignment::vertical(V::Bottom);
  const Alignment center_bottom = Alignment::both(H::Center, V::Bottom);
  EXPECT_EQ(alignment_fold(left, top), Alignment::both(H::Left, V::Top));
  EXPECT_EQ(alignment_fold(left, center_bottom), Alignment::both(H::Left, V::Bottom));
  EXPECT_EQ(alignment_fold(left, right), left);
  EXPECT_EQ(alignment_fold(top, center_bottom), Alignment::both(H::Center, V::Top));
  EXPECT_EQ(alignment_fold(top, bottom), top);
  EXPECT_EQ(alignment_fold(center_bottom, top), center_bottom);
}

TEST(Alignment, EqualityHashAndTexts) {
  Scope globals;
  define_alignment_constants(globals);
  EXPECT_TRUE(value_equal(globals.bindings.find("center")->value,
                          alignment_type_record().scope()->bindings.find("center")->value));
  // Unused parts of a one-axis alignment never count.
  Alignment odd = Alignment::horizontal(H::Left);
  // Sets the vertical part while the alignment stays horizontal, so a comparison or hash that read
  // both parts would tell it apart from plain left.
  odd.v = V::Bottom;
  EXPECT_EQ(odd, Alignment::horizontal(H::Left));
  // Equal values must hash alike, so the hash has to skip the unused part just as equality does.
  EXPECT_EQ(hash128_of(dir_align_al(odd)), hash128_of(dir_align_h(H::Left)));
  EXPECT_NE(hash128_of(dir_align_h(H::Left)), hash128_of(v(V::Top)));
  // A direction and an alignment must differ in hash as well as in equality, even for related
  // values such as ltr and start.
  EXPECT_NE(hash128_of(dir(Dir::Ltr)), hash128_of(dir_align_h(H::Start)));
  EXPECT_FALSE(value_equal(dir_align_h(H::Start), dir(Dir::Ltr)));
  EXPECT_EQ(debug_string(dir_align_h(H::Center)), "H(Center)");
  EXPECT_EQ(debug_string(v(V::Top)), "V(Top)");
  EXPECT_EQ(debug_string(both(H::Center, V::Horizon)), "Both(Center, Horizon)");
  std::vector<std::string> names;
  for (const auto& entry : alignment_type_record().scope()->bindings) names.push_back(entry.key.str());
  EXPECT_EQ(names, (std::vector<std::string>{"start", "left", "center", "right", "end", "top",
                                             "horizon", "bottom", "axis", "inv"}));
}

TEST(TextDirection, DebugAndHash) {
  EXPECT_EQ(debug_text_dir(TextDir()), "TextDir(Auto)");
  EXPECT_EQ(debug_text_dir(TextDir(Dir::Ltr)), "TextDir(Custom(LTR))");
  // Starts a new hasher on each call, so the result depends on the given direction alone.
  auto hash_of = [](TextDir d) {
    Hasher hasher;
    hash_text_dir(d, hasher);
    return hasher.finish();
  };
  // Auto must hash apart from an explicit ltr, and two explicit directions apart from each other.
  EXPECT_NE(hash_of(TextDir()), hash_of(TextDir(Dir::Ltr)));
  EXPECT_NE(hash_of(TextDir(Dir::Ltr)), hash_of(TextDir(Dir::Rtl)));
}
