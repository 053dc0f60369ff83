// Augmentation lines of a matrix: the cast, the read-back form, the fold
// through set rules, equality and hashing, and the inline offset list.
#include <gtest/gtest.h>

#include "../layout/elem_call.h"
#include "alloc_count.h"
#include "orvel-library/math/augment.h"
#include "orvel-library/math/matrix.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::str;
using orvel::library::testing::pt;
using orvel::library::testing::array;
// Order and duplicates are kept as listed; the cast and layout cases below depend on both.
Value augment_ints(std::initializer_list<int64_t> items) {
  EcoVec<Value> out;
  for (int64_t i : items) out.push_back(Value::integer(i));
  return Value::array(std::move(out));
}

const ElementRecord& augment_mat() { return element_record<math::MatElem>(); }

// The augmentation as it reads back, or the error's message.
std::string augment_of(Value v) {
  // The cast takes its value by move, so each call needs its own value; the table loop passes a
  // copy of each case.
  auto a = math::cast_augment(std::move(v));
  // Only the first error's message is returned, without its span, so the cases compare text alone.
  if (!a) return "error: " + a.error()[0].str();
  return repr_string(FieldType<std::optional<math::Augment>>::to_value(*a));
}

// Hashing goes through the field's own hook on the whole optional, so an absent augmentation and a
// present but empty one can be told apart.
Hash128 augment_hash_of(const std::optional<math::Augment>& a) {
  return orvel::utils::hash128(
      [&](orvel::utils::Hasher& h) { FieldType<std::optional<math::Augment>>::hash(h, a); });
}

}  // namespace

// One string per case covers both directions: the value is cast, then converted back and printed.
// The short integer form appears only for exactly one vertical line, no horizontal line and an
// auto stroke. Any other augmentation prints as a dictionary with all three keys, even when every
// part is empty.
TEST(MathAugment, TheCastAndItsReadBack) {
  struct Case {
    const char* what;
    Value v;
    // The exact text expected; an empty string asks only for an error that starts with the usual
    // prefix.
    const char* augment;
  };
  const Case cases[] = {
      {"none", Value::none(), "none"},
      {"an integer is one vertical line", Value::integer(2), "2"},
      {"so is a dictionary of one", dict({{"vline", Value::integer(2)}}), "2"},
      {"a one-item array too", dict({{"vline", augment_ints({-1})}}), "-1"},
      {"a horizontal line reads as the dictionary", dict({{"hline", Value::integer(1)}}),
       "(hline: (1,), vline: (), stroke: auto)"},
      {"offsets keep their order and duplicates",
       dict({{"vline", augment_ints({1, 1, -1})}, {"stroke", pt(2)}}),
       "(hline: (), vline: (1, 1, -1), stroke: 2pt)"},
      {"a stroke makes one line a dictionary", dict({{"vline", Value::integer(1)}, {"stroke", pt(1)}}),
       "(hline: (), vline: (1,), stroke: 1pt)"},
      {"zero and negative offsets are left to the layout", dict({{"hline", augment_ints({0, -5})}}),
       "(hline: (0, -5), vline: (), stroke: auto)"},
      {"other keys are ignored", dict({{"colour", rgb(1, 0, 0)}}),
       "(hline: (), vline: (), stroke: auto)"},
      {"an empty dictionary", dict({}), "(hline: (), vline: (), stroke: auto)"},
      {"another kind", str("x"), "error: expected integer, dictionary, or none, found string"},
      {"a float", Value::float_(1.5), "error: expected integer, dictionary, or none, found float"},
      {"offsets of another kind", dict({{"hline", str("1")}}),
       "error: expected integer or array, found string"},
      {"an offset of another kind", dict({{"hline", array({Value::integer(1), str("2")})}}),
       "error: expected integer, found string"},
      {"hline is read before vline", dict({{"vline", str("a")}, {"hline", array({Value::none()})}}),
       "error: expected integer, found none"},
      {"a bad stroke", dict({{"stroke", str("x")}}), ""},
  };
  for (const Case& c : cases) {
    // Passing c.v copies the value, which leaves the const table intact.
    std::string got = augment_of(c.v);
    // Tests the first character, not the pointer. In the other branch rfind with position 0 can
    // match only at the start of the text, so a result of 0 means the prefix is there.
    if (*c.augment)
      EXPECT_EQ(got, c.augment) << c.what;
    else
      EXPECT_EQ(got.rfind("error: expected ", 0), 0u) << c.what << ": " << got;
  }
  // Offsets alone: always an array.
  EXPECT_EQ(repr_string(math::augment_offsets_to_value({})), "()");
  // A lone offset keeps its array form here. The collapse to a bare integer belongs to the whole
  // augmentation, where {{"vline", 2}} reads back as 2.
  EXPECT_EQ(repr_string(math::augment_offsets_to_value({4})), "(4,)");
  // The debug form names the offset type and writes Auto for the stroke, unlike the read-back form
  // with its (1, 2) and auto.
  EXPECT_EQ(FieldType<std::optional<math::Augment>>::debug(math::Augment{{1, 2}, {}, {}}),
            "Augment { hline: AugmentOffsets([1, 2]), vline: AugmentOffsets([]), stroke: Auto }");
}

// The fold has two rules. Offsets are taken as a block from the innermost setting that is present,
// while strokes combine part by part from the inside out. read_field resolves a field through a
// style chain; own_field shows only what the instance itself was given.
TEST(MathAugment, SetRulesFold) {
  Value one = made(augment_mat(), {{"augment", Value::integer(1)}});
  Value vline = made(augment_mat(), {{"augment", dict({{"vline", Value::integer(1)}})}});
  Value none = made(augment_mat(), {{"augment", Value::none()}});
  Value unset = made(augment_mat(), {});

  // A set rule's stroke reaches an own line of auto stroke.
  Styles red = styles(augment_mat(), {{"augment", dict({{"stroke", rgb(1, 0, 0)}})}});
  // The instance has vline 1 and an auto stroke. Once the rule's red paint fills the stroke, the
  // short form 1 no longer fits, so the result prints as a dictionary.
  EXPECT_EQ(read_field(one, "augment", StyleChain(red)),
            "(hline: (), vline: (1,), stroke: rgb(\"#ff0000\"))");
  // The instance still holds its bare line, because folding happens on reading and does not write
  // back.
  EXPECT_EQ(own_field(one, "augment"), "1");
  // Lines come from the innermost setting alone.
  Styles hline = styles(augment_mat(), {{"augment", dict({{"hline", Value::integer(1)}})}});
  // The rule's hline 1 is dropped although the instance has no hline of its own: the two lists are
  // replaced together, not one by one. With only vline 1 left, the value prints as 1.
  EXPECT_EQ(read_field(vline, "augment", StyleChain(hline)), "1");
  EXPECT_EQ(read_field(unset, "augment", StyleChain(hline)),
            "(hline: (1,), vline: (), stroke: auto)");
  // An own none beats any set rule.
  EXPECT_EQ(read_field(none, "augment", StyleChain(red)), "none");

  // Over three set rules: strokes fold part by part, the innermost
  // lines win, and a none further in stops everything outside it.
  Styles thick = styles(augment_mat(), {{"augment", dict({{"vline", augment_ints({2, 3})}, {"stroke", pt(2)}})}});
  // Each link takes the address of the one outside it, so the chains are built from the outermost
  // rule inwards and have to stay alive while inner is read.
  StyleChain outer(red);
  StyleChain middle(hline, &outer);
  StyleChain inner(thick, &middle);
  // From the inside out: thick gives vline (2, 3) and 2pt, hline adds an auto stroke and loses its
  // line, and red supplies the paint that thick left open.
  EXPECT_EQ(read_field(unset, "augment", inner),
            "(\n  hline: (),\n  vline: (2, 3),\n  stroke: 2pt + rgb(\"#ff0000\"),\n)");
  // The instance's own vline 1 replaces (2, 3), yet its auto stroke still picks up both the
  // thickness and the paint.
  EXPECT_EQ(read_field(one, "augment", inner),
            "(\n  hline: (),\n  vline: (1,),\n  stroke: 2pt + rgb(\"#ff0000\"),\n)");
  Styles off = styles(augment_mat(), {{"augment", Value::none()}});
  StyleChain stopped(off, &outer);
  // With nothing of its own, the instance takes the none from off, and the red rule outside it is
  // not reached.
  EXPECT_EQ(read_field(unset, "augment", stopped), "none");
  // The own line survives the none, but the fold ends there: red would otherwise have turned this
  // into a dictionary.
  EXPECT_EQ(read_field(one, "augment", stopped), "1");

  // The fold itself: a custom inner stroke over an auto outer one stays.
  std::optional<math::Augment> folded = math::Augment{{}, {1}, Smart<LengthStroke>::of({})};
  // The first argument is the inner value and is updated in place; the second is the outer one.
  math::fold_augment(folded, math::Augment{{3}, {}, {}});
  ASSERT_TRUE(folded);
  // The outer hline 3 is not merged in, even though the inner list is empty.
  EXPECT_TRUE(folded->hline.empty());
  // A custom stroke with no part set is still custom, which is different from auto.
  EXPECT_TRUE(folded->stroke.custom.has_value());
  std::optional<math::Augment> inner_none;
  math::fold_augment(inner_none, math::Augment{{3}, {}, {}});
  // An inner none stays none instead of being filled from the outer value.
  EXPECT_FALSE(inner_none);
}

TEST(MathAugment, EqualityAndHashing) {
  using Opt = std::optional<math::Augment>;
  using F = FieldType<Opt>;
  Opt a = math::Augment{{1}, {}, {}};
  Opt b = math::Augment{{1}, {}, {}};
  // The same offset in the other list. The hash has to separate the two lists, or this would
  // collide with a.
  Opt swapped = math::Augment{{}, {1}, {}};
  // Custom with no part set, against the auto stroke of a.
  Opt stroked = math::Augment{{1}, {}, Smart<LengthStroke>::of({})};
  EXPECT_TRUE(F::eq(a, b));
  EXPECT_EQ(augment_hash_of(a), augment_hash_of(b));
  for (const Opt* other : {&swapped, &stroked}) {
    EXPECT_FALSE(F::eq(a, *other));
    EXPECT_NE(augment_hash_of(a), augment_hash_of(*other));
  }
  EXPECT_FALSE(F::eq(a, std::nullopt));
  EXPECT_TRUE(F::eq(std::nullopt, std::nullopt));
  // None and an augmentation without lines are different settings: the first stops a fold, the
  // second lets outer strokes through.
  EXPECT_NE(augment_hash_of(std::nullopt), augment_hash_of(math::Augment{}));
  // Order and duplicates count.
  EXPECT_FALSE(F::eq(math::Augment{{1, 2}, {}, {}}, math::Augment{{2, 1}, {}, {}}));
  EXPECT_FALSE(F::eq(math::Augment{{1, 1}, {}, {}}, math::Augment{{1}, {}, {}}));
}

TEST(MathAugment, OneOffsetStaysInline) {
  // Both values are built before any counter starts, so their own allocations are not counted.
  Value one = Value::integer(7), two = augment_ints({7, 8});
  {
    AllocationCount count;
    auto offsets = math::cast_augment_offsets(one);
    ASSERT_TRUE(offsets.ok());
    // A single offset fits in the list itself, so the common one-line case needs no heap memory.
    EXPECT_TRUE(offsets->is_inline());
    EXPECT_EQ(count.allocations(), 0u);
  }
  {
    AllocationCount count;
    auto offsets = math::cast_augment_offsets(two);
    ASSERT_TRUE(offsets.ok());
    EXPECT_FALSE(offsets->is_inline());
    // The second offset exceeds the inline room. The exact number of allocations is left open.
    EXPECT_GT(count.allocations(), 0u);
    EXPECT_EQ((*offsets)[0], 7);
    EXPECT_EQ((*offsets)[1], 8);
  }
  // Copies are independent.
  math::AugmentOffsets a{1}, b = a;
  // Growing b from one offset to two moves it past the inline size, which must not change the one
  // offset in a.
  b.push_back(2);
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0], 1);
}
