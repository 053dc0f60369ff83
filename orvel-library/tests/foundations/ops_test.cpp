/*
 * Checks how two values combine under join, add and multiply, mainly by comparing the printed
 * result or the error text with an expected string. Small makers build the operands, which pass by
 * value through the helpers that run the operation and render its outcome. Where printed text
 * cannot show the property, the tests look at the value itself: buffer addresses, element records,
 * content headers and use counts tell whether storage was extended, shared or copied. Those tests
 * depend on who holds a value at each step, because a moved sole holder may be changed in place
 * while a shared one must not be.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/ops.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/layout/align.h"
#include "value_makers.h"
#include "lambdas.h"

using namespace orvel::library;

namespace {

using orvel::library::testing::str;
using orvel::library::testing::pt;
// Takes the number as it is printed: percent(50) stores the ratio 0.5, which repr shows as 50%.
Value percent(double v) { return Value::ratio({v / 100}); }
// The parse result is dereferenced without a check, so the text must be a valid decimal.
Value decimal_of(const char* text) { return Value::decimal(*decimal_parse(text)); }
using orvel::library::testing::int_array;
Value int_dict(std::initializer_list<std::pair<const char*, int64_t>> entries) {
  // Entries go in one by one in list order, and that order is visible in the printed dictionary,
  // so the order given in a test matters.
  OrderedMap<Value> map;
  for (const auto& [k, v] : entries) map.insert(Str(k), Value::integer(v));
  return make_dict(std::move(map));
}
Value text_content(const char* s) { return text_element_content(Str(s)); }

// Turns success and failure into one string so that a test needs a single comparison. Joining
// reports one error object, which is rendered directly, unlike the indexed errors of ops_outcome.
std::string ops_joined(Value l, Value r) {
  auto out = join_values(std::move(l), std::move(r));
  return out ? repr_string(*out) : "error: " + out.error().str();
}
// Takes the operation as a parameter so that add and multiply share the rendering. Their error is
// a list, and the first entry alone is shown.
template <class Op>
std::string ops_outcome(Op op, Value l, Value r) {
  auto out = op(std::move(l), std::move(r));
  return out ? repr_string(*out) : "error: " + out.error()[0].str();
}
std::string added(Value l, Value r) { return ops_outcome(add_values, std::move(l), std::move(r)); }
std::string multiplied(Value l, Value r) {
  return ops_outcome(mul_values, std::move(l), std::move(r));
}

// The cast is unchecked: the value must be content whose element is a SequenceElem, so call this
// just on results known to be sequences. The returned reference points into that element, so the
// value has to outlive it.
const EcoVec<Value>& sequence_children(const Value& seq) {
  return static_cast<const SequenceElem&>(*seq.as_content().header).children.items;
}

}  // namespace

// None is neutral on either side, so the other operand comes back unchanged, even auto, which
// joins with nothing else tried here. Text and symbols mix in both orders and give a string.
TEST(Join, NoneAndTheJoiningPairs) {
  EXPECT_TRUE(join_values(Value(), Value())->is(ValueKind::None));
  EXPECT_EQ(ops_joined(Value::integer(5), Value()), "5");
  EXPECT_EQ(ops_joined(Value(), Value::integer(5)), "5");
  EXPECT_EQ(ops_joined(Value::auto_(), Value()), "auto");
  EXPECT_EQ(ops_joined(str("a"), str("b")), "\"ab\"");
  EXPECT_EQ(ops_joined(Value::symbol_single("x"), str("y")), "\"xy\"");
  EXPECT_EQ(ops_joined(str("y"), Value::symbol_single("x")), "\"yx\"");
  EXPECT_EQ(ops_joined(Value::symbol_single("x"), Value::symbol_single("z")), "\"xz\"");
  EXPECT_EQ(ops_joined(int_array({1, 2}), int_array({3})), "(1, 2, 3)");
  EXPECT_EQ(ops_joined(int_array({}), int_array({4})), "(4,)");
  // A key present on both sides keeps its place from the left and takes the value from the right:
  // b stays second but becomes 3, and the new key c goes to the end.
  EXPECT_EQ(ops_joined(int_dict({{"a", 1}, {"b", 2}}), int_dict({{"b", 3}, {"c", 4}})), "(a: 1, b: 3, c: 4)");
  // The left order is b then a, and replacing a does not move it, which shows that the result is
  // not sorted by key.
  EXPECT_EQ(ops_joined(int_dict({{"b", 1}, {"a", 2}}), int_dict({{"a", 3}})), "(b: 1, a: 3)");
}

TEST(Join, PairsOutsideTheTableNameBothTypes) {
  struct Case {
    Value l, r;
    const char* message;
  };
  // The messages name the left kind first. Empty operands do not help: a zero relative length with
  // a length, or an empty dictionary with an empty array, is still refused, because the kinds
  // decide and not the contents.
  const Case cases[] = {
      {Value::integer(5), Value::integer(6), "cannot join integer with integer"},
      {str("a"), Value::integer(1), "cannot join string with integer"},
      {Value::auto_(), text_content("x"), "cannot join auto with content"},
      {text_content("x"), int_array({1}), "cannot join content with array"},
      {Value::boolean(true), Value::boolean(false), "cannot join boolean with boolean"},
      {Value::relative({}), pt(1), "cannot join relative length with length"},
      {int_dict({}), int_array({}), "cannot join dictionary with array"},
  };
  // The table is const, so each operand is copied into the by-value parameters and the moves
  // inside the helper leave the table intact.
  for (const Case& c : cases) EXPECT_EQ(ops_joined(c.l, c.r), std::string("error: ") + c.message);
}

TEST(Join, ContentTakesTextAndSymbolElements) {
  auto r = join_values(str("a"), text_content("b"));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(sequence_children(*r).size(), 2u);
  // Element kinds are told apart by the address of their record, so this proves that the plain
  // string was wrapped as a text element before it entered the sequence.
  EXPECT_EQ(sequence_children(*r)[0].as_content().elem, &element_record<TextElem>());
  EXPECT_EQ(repr_string(*r), "sequence([a], [b])");

  auto s = join_values(Value::symbol_single("\u2192"), text_content("b"));
  ASSERT_TRUE(s.ok());
  // A symbol beside content becomes a symbol element, not text, and the pair below checks the same
  // with the symbol on the right.
  EXPECT_EQ(sequence_children(*s)[0].as_content().elem, &element_record<SymbolElem>());
  auto t = join_values(text_content("b"), Value::symbol_single("+"));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(sequence_children(*t)[1].as_content().elem, &element_record<SymbolElem>());
}

// Positional arguments are concatenated, 1 then 3. The left x: 2 is removed because the right
// gives x again, leaving x: 4.
TEST(Join, ArgumentsDropTheNamesTheRightGivesAgain) {
  Args a(7, {});
  a.push_positional(Value::integer(1));
  a.push_named(Str("x"), Value::integer(2));
  Args b(8, {});
  b.push_positional(Value::integer(3));
  b.push_named(Str("x"), Value::integer(4));
  auto r = join_values(std::move(a).into_value(), std::move(b).into_value());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(repr_string(*r), "arguments(1, 3, x: 4)");
  // The two inputs carry different spans, 7 and 8, and the joined arguments keep neither of them.
  EXPECT_EQ(r->args_span(), kDetachedSpan);
}

TEST(Join, StorageIsExtendedInPlaceWhenUnshared) {
  // A string grown piece by piece keeps its buffer once it has room.
  Value acc = *join_values(str("a long enough string to live on the heap"), str("!"));
  // Taken after the first join, since that join may itself have had to move the text to a larger
  // buffer. From here on the address should stay the same.
  const char* buffer = acc.as_str().data();
  // The move matters: passing acc as a copy would leave a second holder during the join and force
  // a new buffer. The 40-byte text has 41 bytes after the first join and 44 after these three.
  for (int i = 0; i < 3; ++i) acc = *join_values(std::move(acc), str("!"));
  EXPECT_EQ(acc.as_str().size(), 44u);
  EXPECT_EQ(acc.as_str().data(), buffer);

  // A shared string is copied; its other holder sees no change.
  Value shared = str("shared text that is long enough");
  // Both values now refer to the same text. Moving copy into the join below still leaves shared as
  // a holder, so the text may not be extended in place.
  Value copy = shared;
  Value grown = *join_values(std::move(copy), str("!"));
  EXPECT_EQ(shared.as_str().view(), "shared text that is long enough");
  EXPECT_EQ(grown.as_str().view(), "shared text that is long enough!");

  // A string joined with itself reads the shared buffer before it is copied;
  // a short string that outgrows its inline room moves to the heap, and
  // copies of the result count it.
  Value twice = *join_values(shared, shared);
  // The text has 31 bytes, so the result has 62. Copying first and then reading from a changed
  // source would give a wrong length or wrong content.
  EXPECT_EQ(twice.as_str().size(), 2 * shared.as_str().size());
  EXPECT_EQ(shared.as_str().view(), "shared text that is long enough");
  Value outgrown = *join_values(str("short"), shared);
  Value outgrown_copy = outgrown;
  // Dropping the first holder leaves outgrown_copy as the last one. If the copy had not been
  // counted, the heap text would be released here and the check below would read freed memory.
  outgrown = Value();
  EXPECT_EQ(outgrown_copy.as_str().view(), "shortshared text that is long enough");

  // Arrays: the unshared left vector is extended, a shared one copied.
  Value grown_items = *join_values(int_array({1, 2}), int_array({3}));
  EXPECT_EQ(repr_string(grown_items), "(1, 2, 3)");
  // Passing kept without a move leaves it as a second holder, so the join has to work on its own
  // vector and kept still prints one item.
  Value kept = int_array({1});
  Value other = *join_values(kept, int_array({2}));
  EXPECT_EQ(repr_string(kept), "(1,)");
  EXPECT_EQ(repr_string(other), "(1, 2)");

  // A shared dictionary is copied before the merge.
  Value d = int_dict({{"a", 1}});
  // The same key on both sides makes a wrong in-place merge visible: d would then print 2 instead
  // of 1.
  Value merged = *join_values(d, int_dict({{"a", 2}}));
  EXPECT_EQ(repr_string(d), "(a: 1)");
  EXPECT_EQ(repr_string(merged), "(a: 2)");
}

TEST(Join, EmptyBytesGiveTheOtherSidesStorage) {
  Value b = bytes_of_vector({1, 2, 3});
  // Remembered as an identity: an equal address later means the same storage came back, which
  // comparing the bytes could not prove.
  const ByteSource* source = b.as_bytes().get();
  auto r = join_values(bytes_of_vector({}), b);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->as_bytes().get(), source);
  auto s = join_values(b, bytes_of_vector({4}));
  // The number printed is the total length: three bytes plus one.
  EXPECT_EQ(repr_string(*s), "bytes(4)");
}

TEST(Add, NumbersAndOverflow) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(added(Value::integer(1), Value()), "1");
  EXPECT_EQ(added(Value(), str("a")), "\"a\"");
  EXPECT_EQ(added(Value::integer(2), Value::integer(3)), "5");
  // Integer overflow gives an error; it neither wraps around nor turns into a float.
  EXPECT_EQ(added(Value::integer(max), Value::integer(1)), "error: value is too large");
  EXPECT_EQ(added(Value::integer(1), Value::float_(0.5)), "1.5");
  EXPECT_EQ(added(Value::float_(0.5), Value::integer(1)), "1.5");
  EXPECT_EQ(added(Value::integer(1), decimal_of("0.25")), "decimal(\"1.25\")");
  EXPECT_EQ(added(decimal_of("0.25"), decimal_of("0.5")), "decimal(\"0.75\")");
  // This is 2^96 - 1, the largest magnitude that fits in 96 bits, so adding 1 must report an error
  // instead of rounding.
  EXPECT_EQ(added(decimal_of("79228162514264337593543950335"), Value::integer(1)),
            "error: value is too large");
  // An integer mixes with either float or decimal, as the lines above show, but float and decimal
  // do not mix with each other.
  EXPECT_EQ(added(Value::float_(1.5), decimal_of("1")), "error: cannot add float and decimal");
  EXPECT_EQ(added(Value::integer(1), str("a")), "error: cannot add integer and string");
  // Plain floats follow IEEE arithmetic here, in contrast to the infinite lengths and ratios in
  // the next test.
  EXPECT_TRUE(std::isnan(add_values(Value::float_(INFINITY), Value::float_(-INFINITY))->as_float()));
}

TEST(Add, LayoutQuantities) {
  EXPECT_EQ(added(pt(1), pt(2)), "3pt");
  // A length plus a ratio becomes a relative length that holds both parts, and the swapped order
  // in the next line prints the same.
  EXPECT_EQ(added(pt(2), percent(50)), "50% + 2pt");
  EXPECT_EQ(added(percent(50), pt(2)), "50% + 2pt");
  EXPECT_EQ(added(pt(1), Value::length({0, 1})), "1pt + 1em");
  EXPECT_EQ(added(percent(10), percent(20)), "30%");
  // Just the matching part changes: 0.5 + 0.25 gives 75% and the 1pt stays. Adding a length in the
  // next check changes the other part instead.
  EXPECT_EQ(added(Value::relative({Length::pt(1), {0.5}}), percent(25)), "75% + 1pt");
  EXPECT_EQ(added(Value::relative({Length::pt(1), {0.5}}), pt(1)), "50% + 2pt");
  EXPECT_EQ(added(Value::relative({Length::pt(1), {0.5}}), Value::relative({Length::pt(2), {0.5}})),
            "100% + 3pt");
  // The expected text is built with repr too, so the check does not depend on how an angle is
  // printed.
  EXPECT_EQ(added(Value::angle({1}), Value::angle({2})), repr_string(Value::angle({3})));
  EXPECT_EQ(added(Value::fraction({1}), Value::fraction({2})), "3fr");

  // +inf and -inf absolute parts add to 0, not NaN.
  auto sum = add_values(Value::length({INFINITY, 0}), Value::length({-INFINITY, 0}));
  EXPECT_EQ(sum->as_length().abs, 0.0);
  auto ratio = add_values(Value::ratio({INFINITY}), Value::ratio({-INFINITY}));
  EXPECT_EQ(ratio->as_ratio().v, 0.0);
}

TEST(Add, TheJoinPairsJoin) {
  EXPECT_EQ(added(int_array({1, 2}), int_array({3})), "(1, 2, 3)");
  EXPECT_EQ(added(str("a"), str("b")), "\"ab\"");
  EXPECT_EQ(added(int_dict({{"a", 1}}), int_dict({{"b", 2}})), "(a: 1, b: 2)");
  // Unlike none, auto is not neutral for addition, and the message says add where a join would say
  // join.
  EXPECT_EQ(added(Value::auto_(), Value::auto_()), "error: cannot add auto and auto");

  // Strings are added inside the left value: a shared text is copied first,
  // an unshared one keeps its buffer.
  Value shared = str("shared text that is long enough");
  // Both operands refer to one buffer, so the left must be copied before it grows; otherwise the
  // append would change the text it is reading and the value held by shared.
  EXPECT_EQ(added(shared, shared), "\"shared text that is long enoughshared text that is long enough\"");
  EXPECT_EQ(shared.as_str().view(), "shared text that is long enough");
  Value grown = *add_values(str("a long enough string to live on the heap"), str("!"));
  const char* buffer = grown.as_str().data();
  // The move leaves a single holder, so the 41-byte text can take one more byte without changing
  // its buffer.
  grown = *add_values(std::move(grown), str("?"));
  EXPECT_EQ(grown.as_str().view(), "a long enough string to live on the heap!?");
  EXPECT_EQ(grown.as_str().data(), buffer);
}

TEST(Mul, NumbersAndQuantities) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(multiplied(Value::integer(6), Value::integer(7)), "42");
  EXPECT_EQ(multiplied(Value::integer(max), Value::integer(2)), "error: value is too large");
  EXPECT_EQ(multiplied(Value::integer(2), Value::float_(1.5)), "3.0");
  // The ratio is scaled as a number: 2 * 0.5 = 1, printed as 100%. Two ratios multiply the same
  // way, 0.5 * 0.5 = 0.25.
  EXPECT_EQ(multiplied(Value::integer(2), percent(50)), "100%");
  EXPECT_EQ(multiplied(percent(50), Value::integer(2)), "100%");
  EXPECT_EQ(multiplied(percent(50), percent(50)), "25%");
  EXPECT_EQ(multiplied(percent(50), pt(2)), "1pt");
  EXPECT_EQ(multiplied(pt(2), Value::float_(1.5)), "3pt");
  // The factor reaches both parts: 0.25 becomes 0.5 and 1pt becomes 2pt.
  EXPECT_EQ(multiplied(Value::integer(2), Value::relative({Length::pt(1), {0.25}})), "50% + 2pt");
  EXPECT_EQ(multiplied(Value::fraction({1}), Value::integer(3)), "3fr");
  EXPECT_EQ(multiplied(Value::angle({1}), Value::integer(2)), repr_string(Value::angle({2})));
  // The decimal keeps its one fractional digit, so the result prints as 3.0 and not 3.
  EXPECT_EQ(multiplied(decimal_of("1.5"), Value::integer(2)), "decimal(\"3.0\")");
  // None is neutral when joining or adding, but not when multiplying.
  EXPECT_EQ(multiplied(Value(), Value::integer(2)), "error: cannot multiply none with integer");
  EXPECT_EQ(multiplied(decimal_of("1.5"), Value::float_(2.0)), "error: cannot multiply decimal with float");
  EXPECT_EQ(multiplied(str("a"), str("b")), "error: cannot multiply string with string");
  EXPECT_EQ(multiplied(pt(1), pt(1)), "error: cannot multiply length with length");
  // 0 * inf is NaN for a float but 0 for a length.
  EXPECT_TRUE(std::isnan(mul_values(Value::float_(0), Value::float_(INFINITY))->as_float()));
  EXPECT_EQ(mul_values(Value::float_(0), Value::length({INFINITY, 0}))->as_length().abs, 0.0);
  // Both parts are infinite with opposite signs, which checks that each is cleared to 0 on its
  // own.
  auto scaled = mul_values(Value::length({INFINITY, -INFINITY}), Value::float_(0));
  EXPECT_EQ(scaled->as_length().abs, 0.0);
  EXPECT_EQ(scaled->as_length().em, 0.0);
}

TEST(Mul, Repetition) {
  EXPECT_EQ(multiplied(str("ab"), Value::integer(3)), "\"ababab\"");
  EXPECT_EQ(multiplied(Value::integer(3), str("ab")), "\"ababab\"");
  EXPECT_EQ(multiplied(str("ab"), Value::integer(0)), "\"\"");
  // A count of zero is valid and gives an empty value, while a negative one is an error and is not
  // treated as zero.
  EXPECT_EQ(multiplied(str("ab"), Value::integer(-1)), "error: number must be at least zero");
  EXPECT_EQ(multiplied(int_array({1, 2}), Value::integer(2)), "(1, 2, 1, 2)");
  EXPECT_EQ(multiplied(int_array({1, 2}), Value::integer(0)), "()");

  // Totals that could only exhaust memory are refused before allocating.
  EXPECT_EQ(multiplied(str("ab"), Value::integer(1000000000000)),
            "error: cannot repeat this string 1000000000000 times");
  EXPECT_EQ(multiplied(int_array({1}), Value::integer(1000000000000)),
            "error: cannot repeat this array 1000000000000 times");
  EXPECT_EQ(multiplied(text_content("x"), Value::integer(1000000000000)),
            "error: cannot repeat this content 1000000000000 times");
  // Two bytes times 2^62 is 2^63, which no longer fits a signed 64-bit integer, so the limit has
  // to hold even when the total itself is out of range.
  EXPECT_EQ(multiplied(str("ab"), Value::integer(int64_t{1} << 62)),
            "error: cannot repeat this string 4611686018427387904 times");
  // The limit concerns the total and not the count: an empty string repeated the maximum number of
  // times is still zero bytes.
  EXPECT_EQ(repeat_str(Str(""), UINT64_MAX)->as_str().size(), 0u);
  // The string has two bytes, so this count lands just past the limit: for a limit of 10, 6 copies
  // make 12 bytes. The array check below goes one item over.
  EXPECT_FALSE(repeat_str(Str("ab"), kMaxRepeatBytes / 2 + 1).ok());
  EXPECT_FALSE(repeat_array(int_array({1}).as_array(), kMaxRepeatItems + 1).ok());
}

TEST(Mul, ContentRepetitionSharesTheContent) {
  Value c = text_content("x");
  // The explicit copy keeps c usable for the later steps. Zero copies give the same header as the
  // empty content value, so no new element is made for it.
  auto zero = mul_values(Value(c), Value::integer(0));
  EXPECT_EQ(zero->as_content().header, empty_content().as_content().header);
  auto one = mul_values(Value(c), Value::integer(1));
  // A single copy is returned as the content itself, without a sequence around it.
  EXPECT_EQ(one->as_content().header, c.as_content().header);
  auto three = mul_values(Value::integer(3), Value(c));
  ASSERT_EQ(sequence_children(*three).size(), 3u);
  for (const Value& child : sequence_children(*three))
    EXPECT_EQ(child.as_content().header, c.as_content().header);

  // The copies' counts are taken and dropped together; each one is counted.
  const int64_t before = c.content_header().use_count();
  {
    auto many = repeat_content(c, 1000);
    EXPECT_EQ(c.content_header().use_count(), before + 1000);
    // Shares or copies the thousand children. Once mixed is changed while many still holds the
    // original, it needs its own entries, which adds another 1000 to the count.
    EcoVec<Value> mixed = sequence_children(*many);
    mixed.push_back(Value::integer(1));
    mixed.push_back(text_content("y"));
    mixed.push_back(c);
    Value::append_copies(mixed, str("a text long enough for the heap"), 3);
    Value::append_copies(mixed, c, 2);
    // 1000 from many, 1000 from mixed, one from push_back and two from append_copies.
    EXPECT_EQ(c.content_header().use_count(), before + 2003);
    // 1000 children, three pushed values, three strings and two more copies of c.
    EXPECT_EQ(mixed.size(), 1008u);
    // Indices 1000 to 1002 hold the pushed values and 1003 to 1005 the strings, so this reads the
    // middle string.
    EXPECT_EQ(repr_string(mixed[1004]), "\"a text long enough for the heap\"");
  }
  // Leaving the block destroys both vectors, and every count they took must be given back.
  EXPECT_EQ(c.content_header().use_count(), before);
}

TEST(Add, Alignments) {
  using H = HorizontalAlignment;
  using V = VerticalAlignment;
  Value left = alignment_into_value(Alignment::horizontal(H::Left));
  Value right = alignment_into_value(Alignment::horizontal(H::Right));
  Value top = alignment_into_value(Alignment::vertical(V::Top));
  Value center_horizon = alignment_into_value(Alignment::both(H::Center, V::Horizon));
  // The horizontal part prints first whichever side it was on, as the swapped operands in the next
  // line show.
  EXPECT_EQ(added(left, top), "left + top");
  EXPECT_EQ(added(top, left), "left + top");
  EXPECT_EQ(added(left, right), "error: cannot add two horizontal alignments");
  // An alignment that already has both axes cannot take another one, since its vertical part is
  // occupied.
  EXPECT_EQ(added(center_horizon, top), "error: cannot add a vertical and a 2D alignment");
  EXPECT_EQ(added(left, Value::integer(1)), "error: cannot add alignment and integer");
}

TEST(AddMul, DatesAndDurations) {
  // Durations are given as seconds, then nanoseconds.
  const Duration hour{3600, 0}, day{86400, 0};
  Value date = Value::datetime(Datetime::make_date(2024, 2, 28));
  // 2024 is a leap year, so one day after 28 February is the 29th and not 1 March.
  EXPECT_EQ(added(date, Value::duration(day)), repr_string(Value::datetime(Datetime::make_date(2024, 2, 29))));
  // Adding an hour to a plain date gives a full datetime, counted from midnight.
  EXPECT_EQ(added(Value::duration(hour), date),
            repr_string(Value::datetime(Datetime::make_datetime(2024, 2, 28, 1, 0, 0))));
  Value late = Value::datetime(Datetime::make_time(23, 0, 0));
  // A time without a date wraps at midnight: 23:00 plus 7200 seconds is 01:00.
  EXPECT_EQ(added(late, Value::duration({7200, 0})),
            repr_string(Value::datetime(Datetime::make_time(1, 0, 0))));
  // The nanoseconds carry: 600000000 + 500000000 is 1100000000, so one second moves over, giving 2
  // seconds and 100000000 nanoseconds.
  EXPECT_EQ(added(Value::duration({1, 600000000}), Value::duration({0, 500000000})),
            repr_string(Value::duration({2, 100000000})));
  EXPECT_EQ(multiplied(Value::duration(hour), Value::integer(2)),
            repr_string(Value::duration({7200, 0})));
  EXPECT_EQ(multiplied(Value::float_(0.5), Value::duration(hour)),
            repr_string(Value::duration({1800, 0})));
  // A ratio is refused even though the float 0.5 in the check above is accepted.
  EXPECT_EQ(multiplied(percent(50), Value::duration(hour)),
            "error: cannot multiply ratio with duration");
  EXPECT_EQ(multiplied(Value::duration(hour), Value::duration(hour)),
            "error: cannot multiply duration with duration");
  // Half the largest 64-bit integer times four is about twice what the seconds can hold, so the
  // result is an error.
  EXPECT_EQ(multiplied(Value::duration({INT64_MAX / 2, 0}), Value::integer(4)),
            "error: value is too large");
}
