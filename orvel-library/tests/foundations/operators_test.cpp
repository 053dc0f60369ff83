/*
 * Checks the binary operators on values: subtraction, division, logic, equality, ordering and
 * containment, then the table that maps each operator to its function. Short makers build the
 * operands, operators_check runs a table of cases, and operators_text turns a result or its error
 * into one string to compare. Cases name the operator function directly, and the last test ties
 * those functions to the lookup by operator. Much of the weight lies on the edges: overflow, NaN,
 * zero divisors, and pairs of kinds that have no meaning together.
 */
#include "orvel-library/foundations/operators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/ops.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/text/regex.h"
#include "value_makers.h"

namespace orvel::library {
namespace {

constexpr int64_t kOperatorsMax = std::numeric_limits<int64_t>::max();
// The minimum has no positive counterpart, so code that subtracts by negating first would overflow
// on it. Several duration cases use it for that reason.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using orvel::library::testing::I;
using orvel::library::testing::F;
using orvel::library::testing::S;
Value B(bool b) { return Value::boolean(b); }
Value Pt(double v) { return Value::length(Length::pt(v)); }
// Length holds an absolute part and an em part. The two are kept apart, as 3pt less 1em shows
// below.
Value Em(double v) { return Value::length(Length{0, v}); }
// Ratios are stored as fractions of one, so 50 becomes 0.5.
Value Pct(double v) { return Value::ratio(Ratio{v / 100}); }
Value Rel_(double pt, double pct) { return Value::relative(Rel{Length::pt(pt), Ratio{pct / 100}}); }
// Angles are stored in radians, so 90 degrees becomes about 1.5708. Rad takes the stored number as
// it is, which the infinity case needs.
Value Deg(double v) { return Value::angle(Angle{v * M_PI / 180}); }
Value Rad(double v) { return Value::angle(Angle{v}); }
Value Fr_(double v) { return Value::fraction(Fr{v}); }
// The parse result is dereferenced unchecked, so the text must be a valid decimal.
Value Dec(const char* s) { return Value::decimal(*decimal_parse(s)); }
// Seconds and nanoseconds are passed on unchanged, so for a negative duration both parts need the
// minus sign, as in -1 and -500'000'000 for minus one and a half seconds.
Value Secs(int64_t s, int32_t ns = 0) { return Value::duration(Duration{s, ns}); }
Value Date(int y, unsigned m, unsigned d) { return Value::datetime(Datetime::make_date(y, m, d)); }
Value Time(unsigned h, unsigned m, unsigned s) {
  return Value::datetime(Datetime::make_time(h, m, s));
}
Value DT(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
  return Value::datetime(Datetime::make_datetime(y, mo, d, h, mi, s));
}
Value Arr(std::vector<Value> items) { return make_array(std::move(items)); }

std::string operators_text(const HintedResult<Value>& r) {
  // Hints are dropped and only the first message is compared.
  if (!r) return "error: " + r.error()[0].str();
  // Durations are shown by their raw fields, which makes the split between seconds and
  // nanoseconds, and the sign of each, visible to the cases.
  if (r->is(ValueKind::Duration)) {
    Duration d = r->as_duration();
    return "duration " + std::to_string(d.seconds) + "s " + std::to_string(d.nanoseconds) + "ns";
  }
  // Dates on one line.
  std::string out;
  for (char c : repr_string(*r)) {
    if (c == '\n') continue;
    // With newlines gone, indentation is squeezed: a space is dropped after another space or an
    // opening bracket. A comma, a newline and two spaces thus become a comma and one space. Text
    // inside quotes is treated the same way, so a case whose result has two spaces in a row would
    // not show them.
    if (c == ' ' && !out.empty() && (out.back() == ' ' || out.back() == '(')) continue;
    out += c;
  }
  // The comma after the last field of a multi-line form is removed, so the result reads as if
  // written on one line.
  if (out.ends_with(",)")) out.replace(out.size() - 2, 2, ")");
  return out;
}

using ReadingFn = HintedResult<Value> (*)(const Value&, const Value&);

// One row of a table. The label in what is printed when the row fails, and want is matched against
// the whole text from operators_text.
struct OperatorsCase {
  const char* what;
  ReadingFn op;
  Value lhs, rhs;
  const char* want;
};

void operators_check(std::initializer_list<OperatorsCase> cases) {
  for (const OperatorsCase& c : cases) EXPECT_EQ(operators_text(c.op(c.lhs, c.rhs)), c.want) << c.what;
}

TEST(Operators, Subtraction) {
  // Mixed integer and float operands give a float, and integer with decimal gives a decimal, but
  // decimal with float is refused. Lengths, ratios and relatives combine part by part: 3pt less
  // 20% + 1pt is -20% + 2pt. Infinity less infinity is NaN for floats, while for angles the same
  // NaN comes out as 0deg. The decimal overflow case starts from the most negative decimal, so one
  // less does not fit.
  operators_check({
      {"int", sub_values, I(5), I(7), "-2"},
      {"overflow", sub_values, I(kOperatorsMax), I(-1), "error: value is too large"},
      {"underflow", sub_values, I(kMin), I(1), "error: value is too large"},
      {"int float", sub_values, I(1), F(0.5), "0.5"},
      {"float int", sub_values, F(1.5), I(1), "0.5"},
      {"decimal int", sub_values, Dec("1.5"), I(1), "decimal(\"0.5\")"},
      {"int decimal", sub_values, I(1), Dec("0.25"), "decimal(\"0.75\")"},
      {"decimal overflow", sub_values, Dec("-79228162514264337593543950335"), I(1),
       "error: value is too large"},
      {"decimal float", sub_values, Dec("1"), F(1), "error: cannot subtract float from decimal"},
      {"lengths", sub_values, Pt(3), Em(1), "3pt + -1em"},
      {"length ratio", sub_values, Pt(1), Pct(50), "-50% + 1pt"},
      {"ratio length", sub_values, Pct(50), Pt(1), "50% + -1pt"},
      {"length relative", sub_values, Pt(3), Rel_(1, 20), "-20% + 2pt"},
      {"ratio relative", sub_values, Pct(50), Rel_(1, 20), "30% + -1pt"},
      {"relative length", sub_values, Rel_(1, 20), Pt(3), "20% + -2pt"},
      {"relative ratio", sub_values, Rel_(1, 20), Pct(5), "15% + 1pt"},
      {"relatives", sub_values, Rel_(1, 20), Rel_(1, 20), "0% + 0pt"},
      {"infinite angles", sub_values, Rad(kInf), Rad(kInf), "0deg"},
      {"infinite floats", sub_values, F(kInf), F(kInf), "float.nan"},
      {"fractions", sub_values, Fr_(2), Fr_(0.5), "1.5fr"},
      {"string", sub_values, S("a"), I(1), "error: cannot subtract integer from string"},
      {"none", sub_values, Value::none(), Pct(1), "error: cannot subtract ratio from none"},
  });
}

TEST(Operators, DatesTimesAndDurations) {
  // A date less whole days stays a date, but less an hour it becomes a datetime. Times wrap around
  // midnight: in the huge case 2^63 seconds leave 55808 after whole days, which is 15:30:08, and
  // 12:00 plus that is 03:30:08. One nanosecond before midnight shows as 23:59:59, since the
  // fraction is not printed. Duration parts share a sign after borrowing: -1.6s less 1.6s is -3s
  // and -200000000ns. In the last case the nanoseconds reach a full second, and the carry
  // overflows the seconds.
  operators_check({
      {"date minus a day", sub_values, Date(2024, 3, 1), Secs(86400), "datetime(year: 2024, month: 2, day: 29)"},
      {"date minus an hour", sub_values, Date(2024, 1, 1), Secs(3600),
       "datetime(year: 2023, month: 12, day: 31, hour: 23, minute: 0, second: 0)"},
      {"negative duration moves forward", sub_values, DT(2024, 12, 31, 23, 0, 0), Secs(-7200),
       "datetime(year: 2025, month: 1, day: 1, hour: 1, minute: 0, second: 0)"},
      {"nanoseconds borrow", sub_values, DT(2000, 1, 1, 0, 0, 0), Secs(0, 1),
       "datetime(year: 1999, month: 12, day: 31, hour: 23, minute: 59, second: 59)"},
      {"time wraps", sub_values, Time(1, 0, 0), Secs(25 * 3600), "datetime(hour: 0, minute: 0, second: 0)"},
      {"time backwards", sub_values, Time(1, 0, 0), Secs(-23 * 3600 - 30),
       "datetime(hour: 0, minute: 0, second: 30)"},
      {"time huge", sub_values, Time(12, 0, 0), Secs(kMin), "datetime(hour: 3, minute: 30, second: 8)"},
      {"out of range", sub_values, Date(-9999, 1, 1), Secs(1), "error: resulting value is out of range"},
      {"far out of range", sub_values, Date(9999, 12, 31), Secs(kMin), "error: resulting value is out of range"},
      {"seconds overflow", sub_values, DT(1, 1, 1, 0, 0, 0), Secs(kOperatorsMax, 999'999'999),
       "error: resulting value is out of range"},
      {"dates", sub_values, Date(2024, 3, 1), Date(2024, 2, 29), "duration 86400s 0ns"},
      {"dates backwards", sub_values, Date(1969, 12, 31), Date(1970, 1, 1), "duration -86400s 0ns"},
      {"times", sub_values, Time(1, 0, 0), Time(2, 30, 0), "duration -5400s 0ns"},
      {"datetimes", sub_values, DT(2024, 1, 2, 0, 0, 0), DT(2024, 1, 1, 23, 0, 0), "duration 3600s 0ns"},
      {"kinds", sub_values, Date(2024, 1, 1), Time(1, 0, 0), "error: cannot subtract time from date"},
      {"kinds 2", sub_values, DT(2024, 1, 1, 0, 0, 0), Date(2024, 1, 1),
       "error: cannot subtract date from datetime"},
      {"durations", sub_values, Secs(1, 500'000'000), Secs(2), "duration 0s -500000000ns"},
      {"durations borrow", sub_values, Secs(-1, -600'000'000), Secs(1, 600'000'000), "duration -3s -200000000ns"},
      {"durations overflow", sub_values, Secs(kMin), Secs(1), "error: overflow when subtracting durations"},
      {"durations nanosecond overflow", sub_values, Secs(kOperatorsMax, 999'999'999), Secs(0, -1),
       "error: overflow when subtracting durations"},
  });
}

TEST(Operators, Division) {
  // Infinity divided by infinity is NaN, and a length does not keep NaN but turns it into zero.
  // The case that uses this expects 0pt.
  Value nan_length = Value::length(Length{kInf, 0});
  // The zero check comes before the check of kinds, so a string divided by 0 reports the zero. It
  // covers -0.0 and zero lengths, relatives, decimals and durations, but NaN is not zero and
  // passes through. Two integers give a float. Measures of one kind divide to a plain number only
  // when both use the same single part: 2em by 1em is 2.0, but 1em by 2pt fails. A relative with
  // one part zero acts as its other part, so 1pt by 0% + 2pt is 0.5.
  operators_check({
      {"ints", div_values, I(6), I(3), "2.0"},
      {"zero first", div_values, S("abc"), I(0), "error: cannot divide by zero"},
      {"negative zero", div_values, I(1), F(-0.0), "error: cannot divide by zero"},
      {"zero length", div_values, Pt(1), Pt(0), "error: cannot divide by zero"},
      {"zero relative", div_values, Pt(1), Rel_(0, 0), "error: cannot divide by zero"},
      {"zero decimal", div_values, Dec("1"), Dec("0.00"), "error: cannot divide by zero"},
      {"zero duration", div_values, Secs(1), Secs(0), "error: cannot divide by zero"},
      {"nan divisor", div_values, F(1), F(kNan), "float.nan"},
      {"int float", div_values, I(1), F(4), "0.25"},
      {"int decimal", div_values, I(1), Dec("4"), "decimal(\"0.25\")"},
      {"decimal int", div_values, Dec("1"), I(8), "decimal(\"0.125\")"},
      {"decimal overflow", div_values, Dec("79228162514264337593543950335"), Dec("0.1"),
       "error: value is too large"},
      {"float decimal", div_values, F(1), Dec("1"), "error: cannot divide float by decimal"},
      {"lengths", div_values, Pt(4), Pt(2), "2.0"},
      {"ems", div_values, Em(2), Em(1), "2.0"},
      {"mixed lengths", div_values, Em(1), Pt(2), "error: cannot divide these two lengths"},
      {"length by relative", div_values, Pt(1), Rel_(2, 0), "0.5"},
      {"length by mixed relative", div_values, Pt(1), Rel_(2, 10),
       "error: cannot divide length by relative length"},
      {"ratio by relative", div_values, Pct(50), Rel_(0, 25), "2.0"},
      {"relative by length", div_values, Rel_(3, 0), Pt(2), "1.5"},
      {"relative by ratio", div_values, Rel_(0, 50), Pct(25), "2.0"},
      {"mixed relative by ratio", div_values, Rel_(1, 50), Pct(25),
       "error: cannot divide relative length by ratio"},
      {"relatives", div_values, Rel_(0, 50), Rel_(0, 25), "2.0"},
      {"mixed relatives", div_values, Rel_(1, 50), Rel_(0, 25),
       "error: cannot divide these two relative lengths"},
      {"length by number", div_values, Pt(3), I(2), "1.5pt"},
      {"infinite length by infinity", div_values, nan_length, F(kInf), "0pt"},
      {"angle", div_values, Deg(90), F(2), "45deg"},
      {"angles", div_values, Deg(90), Deg(45), "2.0"},
      {"ratio", div_values, Pct(50), I(2), "25%"},
      {"relative", div_values, Rel_(2, 50), I(2), "25% + 1pt"},
      {"fraction", div_values, Fr_(1), F(4), "0.25fr"},
      {"fractions", div_values, Fr_(1), Fr_(4), "0.25"},
      {"hour by two", div_values, Secs(3600), I(2), "duration 1800s 0ns"},
      {"negative duration", div_values, Secs(-1, -500'000'000), I(3), "duration 0s -500000000ns"},
      {"durations", div_values, Secs(90), Secs(60), "1.5"},
      {"duration by nan", div_values, Secs(1), F(kNan), "error: value is too large"},
      {"duration by tiny", div_values, Secs(kOperatorsMax), F(1e-300), "error: value is too large"},
      {"string", div_values, S("a"), I(2), "error: cannot divide string by integer"},
  });
}

TEST(Operators, LogicAndEquality) {
  // There is no notion of truthy values: both sides must be booleans. Both operands are already
  // evaluated here, so or with none fails even where the left side is a boolean. Equality across
  // kinds is an answer and not an error: 1 and the string 1 are simply unequal, while 2 and 2.0
  // are equal.
  operators_check({
      {"and", and_values, B(true), B(false), "false"},
      {"or", or_values, B(false), B(true), "true"},
      {"and int", and_values, I(1), B(true), "error: cannot apply 'and' to integer and boolean"},
      {"or none", or_values, B(false), Value::none(), "error: cannot apply 'or' to boolean and none"},
      {"eq across numbers", eq_values, I(2), F(2.0), "true"},
      {"neq", neq_values, S("a"), S("b"), "true"},
      {"eq kinds", eq_values, I(1), S("1"), "false"},
  });
}

// The orderings themselves are the ordering's tests; these show each
// operator reads the right side of it and passes its failure on.
TEST(Operators, Comparison) {
  // Each operator is tried on equal operands or on a pair that goes against it, which tells lt
  // from leq and gt from geq. Trailing zeros do not matter to decimals, so 1.5 and 1.50 tie.
  // Different kinds are named by kind in the error, whereas values of one kind that have no order
  // are named by value. Comparing with NaN is such an error and does not give false.
  operators_check({
      {"lt", lt_values, I(1), F(1.5), "true"},
      {"lt equal", lt_values, I(2), I(2), "false"},
      {"leq equal", leq_values, S("ab"), S("ab"), "true"},
      {"leq greater", leq_values, S("b"), S("ab"), "false"},
      {"gt", gt_values, Pt(2), Pt(1), "true"},
      {"gt equal", gt_values, Pt(1), Pt(1), "false"},
      {"geq equal", geq_values, Dec("1.5"), Dec("1.50"), "true"},
      {"geq less", geq_values, Date(2024, 1, 1), Date(2024, 1, 2), "false"},
      {"arrays", lt_values, Arr({I(1), I(2)}), Arr({I(1), I(3)}), "true"},
      {"kinds", lt_values, I(1), S("a"), "error: cannot compare integer and string"},
      {"measures", geq_values, Pt(1), Em(1), "error: cannot compare 1pt with 1em"},
      {"nan", leq_values, F(kNan), F(1.0), "error: cannot compare float.nan with 1"},
  });
}

TEST(Operators, AdditionAndMultiplicationAreTheValueOperations) {
  using Op = BinaryOperator;
  // These functions are reached through the operator table and not by name, unlike the cases
  // above. The operands are copies owned by the lambda, so they can be moved in.
  auto apply = [](Op op, Value a, Value b) {
    return operators_text(binary_operator_function(op)(std::move(a), std::move(b)));
  };
  EXPECT_EQ(apply(Op::Add, I(2), I(3)), "5");
  EXPECT_EQ(apply(Op::AddAssign, S("a"), S("b")), "\"ab\"");
  EXPECT_EQ(apply(Op::Mul, I(kOperatorsMax), I(2)), "error: value is too large");
  EXPECT_EQ(apply(Op::MulAssign, S("ab"), I(2)), "\"abab\"");
}

TEST(Operators, Containment) {
  // Integer values under string keys, so that a search through values could not be mistaken for
  // one through keys.
  OrderedMap<Value> keys;
  keys.insert("a", I(1));
  keys.insert("b", I(2));
  Scope scope;
  scope_define_value(scope, "pi", F(3.14));
  Value module = new_module("m", std::move(scope));
  // The pattern has to compile, since the result is dereferenced unchecked.
  Value digits = regex_value(*compile_regex("\\d+"));
  // What counts as contained depends on the right side: a substring or regex match in a string, a
  // key in a dictionary, a bound name in a module, an equal item in an array. Array items use the
  // same equality as the eq operator, so 2 is found in an array holding 2.0. An unsupported pair
  // is an error for not in as well, and is not turned into true.
  operators_check({
      {"substring", in_values, S("bc"), S("abcd"), "true"},
      {"empty substring", in_values, S(""), S("abc"), "true"},
      {"empty in empty", in_values, S(""), S(""), "true"},
      {"missing substring", not_in_values, S("x"), S("abc"), "true"},
      {"dict key", in_values, S("b"), make_dict(keys), "true"},
      {"dict value", in_values, S("1"), make_dict(keys), "false"},
      {"module", in_values, S("pi"), module, "true"},
      {"module missing", in_values, S("e"), module, "false"},
      {"regex", in_values, digits, S("ab12c"), "true"},
      {"regex misses", not_in_values, digits, S("abc"), "true"},
      {"array", in_values, I(2), Arr({I(1), F(2.0)}), "true"},
      {"string in array", in_values, S("a"), Arr({S("b"), S("a")}), "true"},
      {"array misses", not_in_values, I(3), Arr({I(1), F(2.0)}), "true"},
      {"int in string", in_values, I(1), S("123"), "error: cannot apply 'in' to integer and string"},
      {"not in", not_in_values, I(1), S("123"), "error: cannot apply 'not in' to integer and string"},
      {"dict in dict", in_values, make_dict(), make_dict(),
       "error: cannot apply 'in' to dictionary and dictionary"},
  });
}

TEST(Operators, TableMapsEveryOperator) {
  using Op = BinaryOperator;
  // Operand pairs on which every two reading operators differ somewhere.
  const std::pair<Value, Value> pairs[] = {
      {I(2), I(3)}, {I(3), I(3)}, {B(true), B(false)}, {S("a"), S("ab")}};
  struct Entry {
    Op op;
    ReadingFn fn;
  };
  // Each operator is listed with the function it must behave as. The compound forms of subtraction
  // and division share the function of the plain form. An operator added to the language needs a
  // row here to be covered, as nothing walks the enum itself.
  const Entry reading[] = {
      {Op::Sub, sub_values},    {Op::SubAssign, sub_values}, {Op::Div, div_values},
      {Op::DivAssign, div_values}, {Op::And, and_values},    {Op::Or, or_values},
      {Op::Eq, eq_values},      {Op::Neq, neq_values},       {Op::In, in_values},
      {Op::NotIn, not_in_values}, {Op::Lt, lt_values},       {Op::Leq, leq_values},
      {Op::Gt, gt_values},      {Op::Geq, geq_values},
  };
  for (const Entry& e : reading) {
    OperatorFn applied = binary_operator_function(e.op);
    // A null entry would crash when called below, so the test stops here and prints the operator's
    // number.
    ASSERT_NE(applied, nullptr) << static_cast<int>(e.op);
    // Results are compared and not addresses, which leaves the table free to hold a wrapper around
    // the reading function. Errors count as results too: their texts must match on pairs the
    // operator refuses. Value(l) makes a fresh operand for each call, so the pairs can be used
    // again.
    for (const auto& [l, r] : pairs)
      EXPECT_EQ(operators_text(applied(Value(l), Value(r))), operators_text(e.fn(l, r)))
          << static_cast<int>(e.op) << " on " << operators_text(l) << ", " << operators_text(r);
  }
  // Addition and multiplication are compared by address, so the table must hold these very
  // functions, for the plain and the compound form alike.
  EXPECT_EQ(binary_operator_function(Op::Add), &add_values);
  EXPECT_EQ(binary_operator_function(Op::AddAssign), &add_values);
  EXPECT_EQ(binary_operator_function(Op::Mul), &mul_values);
  EXPECT_EQ(binary_operator_function(Op::MulAssign), &mul_values);
  // Plain assignment computes nothing from two values and has no function, so a caller must check
  // for null before calling what the lookup returns.
  EXPECT_EQ(binary_operator_function(Op::Assign), nullptr);
}

}  // namespace
}  // namespace orvel::library
