/*
 * Pins down the exact text that values take when shown as code. Most tests run a table of values
 * through ReprR and compare the whole string; others call the lower-level writers directly, such
 * as format_float_repr, repr_paren_list and color_repr. The numeric tests settle how digits, signs
 * and units come out, and the collection tests build on that to settle when a list breaks over
 * several lines. Since whole strings are compared, a change of one space or comma in a writer
 * shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "orvel-library/foundations/repr.h"
#include "orvel-utils/pico.h"
#include "orvel-utils/round.h"

using namespace orvel::library;

namespace {

// Turns the result of repr_value into a std::string, which the tables can compare by content with
// their C strings.
std::string ReprR(const Value& v) { return repr_value(v).str(); }

// An array of n equal integers. With a one-digit value each piece is one byte wide, so the tests
// can work out the line width from n alone.
Value repr_ints(int n, int64_t value = 1) {
  std::vector<Value> items;
  for (int i = 0; i < n; ++i) items.push_back(Value::integer(value));
  return make_array(std::move(items));
}

}  // namespace

TEST(Repr, Floats) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},       {0.1, "0.1"},         {1e16, "1e16"},
      {0.0001, "0.0001"}, {0.00001, "1e-5"},    {1.5e-7, "1.5e-7"},
      {-2.25, "-2.25"},   {-0.0, "-0.0"},       {1e15, "1000000000000000.0"},
      {inf, "float.inf"}, {-inf, "-float.inf"}, {std::nan(""), "float.nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReprR(Value::float_(c.x)), c.text) << c.x;
  // Without a forced fraction there is no switch to an exponent: 1e20 is written out in full,
  // although 1e16 above is shortened.
  EXPECT_EQ(format_float_repr(1e20, std::nullopt, false, ""), "100000000000000000000");
  // NaN and infinity are names, which a unit cannot follow directly, so they are written as a
  // product with one unit.
  EXPECT_EQ(format_float_repr(std::nan(""), 2, false, "deg"), "float.nan * 1deg");
  EXPECT_EQ(format_float_repr(-inf, 2, false, "%"), "-float.inf * 1%");
}

// Rounded to a few places, a number's text is the shortest digits of the
// rounded value, with or without a forced fraction: across magnitudes,
// signs, halves and values that round to zero.
TEST(Repr, RoundedNumbersAreTheShortestDigitsOfTheRoundedValue) {
  // Halves round away from zero, so -2.5 becomes -3, and a negative value that rounds to zero
  // keeps its sign. 1.005 gives 1 and not 1.01 because the nearest double lies just below the
  // half.
  const struct {
    double x;
    int16_t places;
    bool force;
    const char* text;
  } cases[] = {
      {50, 2, false, "50%"},       {100.0 / 3, 2, false, "33.33%"}, {0.05, 2, false, "0.05%"},
      {-2.5, 0, false, "-3%"},     {-0.004, 2, false, "-0%"},       {12, 2, true, "12.0%"},
      {0.00001, 6, true, "1e-5%"}, {1.005, 2, false, "1%"},         {123456.789, 1, false, "123456.8%"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_float_repr(c.x, c.places, c.force, "%"), c.text) << c.x;
  // The fixed seed makes the sequence of random bits repeatable, so a failing number can be found
  // again.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 100000; ++i) {
    const auto places = static_cast<int16_t>(i % 15);
    // The power runs from 1e-8 up to 1e16 and the second factor scales it down further, so tiny
    // values that round to zero turn up as well as large ones.
    const double x = (i % 2 ? -1 : 1) * std::pow(10.0, -8 + 24 * unit(rng)) * unit(rng);
    const bool force = i % 3 == 0;
    const double r = orvel::utils::round_to_digits(x, places);
    std::string want;
    // The expected text is built from the rounded r, not from x. Zero has to be kept out here,
    // because its magnitude is below 1e-4 and it would otherwise be sent to the exponent form.
    if (force && r != 0 && (std::fabs(r) >= 1e16 || std::fabs(r) < 1e-4)) {
      want = format_float_repr(r, std::nullopt, true, "");
    } else {
      want = shortest_fixed_text(r);
      // A forced fraction is added only where the digits have no point yet: 12 becomes 12.0, while
      // 33.33 stays.
      if (force && want.find('.') == std::string::npos) want += ".0";
    }
    // An assertion that ends the test, so one broken rule does not print up to 100000 failures.
    ASSERT_EQ(format_float_repr(x, places, force, ""), want) << x << " " << places;
  }
}

TEST(Repr, Measures) {
  // A length holds an absolute part and an em part; 127 absolute units make one point, so 12 * 127
  // prints as 12pt. Zero parts are dropped unless both are zero. Texts round to two places: one
  // millimetre is 72 / 25.4 = 2.8346 points, hence 2.83pt, and 0.5 radians is 28.65deg.
  struct Case {
    Value v;
    const char* text;
  } cases[] = {
      {Value::length(Length::pt(12)), "12pt"},
      {Value::length({0, 1.5}), "1.5em"},
      {Value::length({12 * 127.0, 1.5}), "12pt + 1.5em"},
      {Value::length({12 * 127.0, -1}), "12pt + -1em"},
      {Value::length({}), "0pt"},
      {Value::length({kUnitsPerMm, 0}), "2.83pt"},
      {Value::angle({0.5}), "28.65deg"},
      {Value::angle({M_PI / 2}), "90deg"},
      {Value::ratio({1.0 / 3}), "33.33%"},
      {Value::ratio({0.5}), "50%"},
      {Value::relative({{}, {0.5}}), "50% + 0pt"},
      {Value::fraction({1}), "1fr"},
      {Value::fraction({0.5}), "0.5fr"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReprR(c.v), c.text);
  // A NaN length breaks an invariant and throws, whereas a NaN float has a text of its own.
  EXPECT_THROW(length_repr(std::nan(""), 0), support::InvariantFailure);
}

TEST(Repr, Strings) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\"b", "\"a\\\"b\""},
      {"it's", "\"it's\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"\t\n\r", "\"\\t\\n\\r\""},
      {"\xe2\x80\x8d", "\"\\u{200d}\""},
      {"\xc3\xa9", "\"\xc3\xa9\""},
      {"\xcc\x81", "\"\\u{301}\""},
      {"\x7f", "\"\\u{7f}\""},
      {"\xe2\x80\xa8", "\"\\u{2028}\""},
      {"\xef\xbe\x9e", "\"\xef\xbe\x9e\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReprR(Value::str(c.in)), c.out) << c.in;
  // The length is given explicitly because a C string would end at the zero byte and arrive empty.
  EXPECT_EQ(ReprR(Value::str(std::string_view("\0", 1))), "\"\\u{0}\"");
}

TEST(Repr, LabelsAndKeys) {
  // A label value carries only the id of an interned string, so its text has to be found again
  // from that id.
  auto label = [](std::string_view s) {
    return ReprR(Value::label(orvel::utils::intern_pico_string(s).id()));
  };
  EXPECT_EQ(label("intro"), "<intro>");
  EXPECT_EQ(label("sec:intro"), "<sec:intro>");
  // A space or an empty name does not fit between angle brackets, so the text falls back to a call
  // with a quoted string.
  EXPECT_EQ(label("a b"), "label(\"a b\")");
  EXPECT_EQ(label(""), "label(\"\")");

  // Keys that read as identifiers, hyphens included, stay bare, even none; a leading digit or a
  // space forces quotes. Pairs keep their insertion order.
  OrderedMap<Value> m;
  m.insert("my-key", Value::integer(1));
  m.insert("1st", Value::integer(2));
  m.insert("a b", Value::integer(3));
  m.insert("none", Value::none());
  EXPECT_EQ(ReprR(make_dict(m)), "(my-key: 1, \"1st\": 2, \"a b\": 3, none: none)");
  EXPECT_EQ(ReprR(make_dict()), "(:)");
}

TEST(Repr, Collections) {
  EXPECT_EQ(ReprR(make_array({})), "()");
  // The trailing comma tells a one-element array from a value in parentheses.
  EXPECT_EQ(ReprR(repr_ints(1)), "(1,)");
  EXPECT_EQ(ReprR(repr_ints(2)), "(1, 1)");
  // 17 ones: 17 + 32 = 49 bytes, one line.
  EXPECT_EQ(ReprR(repr_ints(17)), "(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)");
  // 18 ones: 52 bytes, one per line with a comma each.
  std::string vertical = "(\n";
  for (int i = 0; i < 18; ++i) vertical += "  1,\n";
  vertical += ")";
  EXPECT_EQ(ReprR(repr_ints(18)), vertical);

  // Sevens are used because the omission note contains a 1 of its own; counting 7 therefore counts
  // exactly the 40 items shown.
  std::string forty_one = ReprR(repr_ints(41, 7));
  EXPECT_NE(forty_one.find("  .. (1 items omitted),\n)"), std::string::npos) << forty_one;
  EXPECT_EQ(std::count(forty_one.begin(), forty_one.end(), '7'), 40);

  OrderedMap<Value> big;
  for (int i = 0; i < 42; ++i) big.insert("k" + std::to_string(i), Value::integer(i));
  EXPECT_NE(ReprR(make_dict(big)).find(".. (2 pairs omitted)"), std::string::npos);

  // Nested lists are indented once more per level.
  Value nested = make_array({repr_ints(18), Value::integer(2)});
  std::string text = ReprR(nested);
  // The inner list alone takes 2 + 18 * 5 + 1 = 93 bytes, so the outer one breaks too, and the
  // inner items end up four spaces deep.
  EXPECT_EQ(text.substr(0, 11), "(\n  (\n    1");
  EXPECT_NE(text.find("\n  ),\n  2,\n)"), std::string::npos) << text;

  EcoVec<Arg> args;
  args.push_back(Arg{std::nullopt, Value::integer(1)});
  args.push_back(Arg{Str("fill"), Value::str("x")});
  EXPECT_EQ(ReprR(Value::args(args, kDetachedSpan)), "arguments(1, fill: \"x\")");
  EXPECT_EQ(ReprR(Value::args({}, kDetachedSpan)), "arguments()");
}

TEST(Repr, ParenListBoundary) {
  // Pieces and gaps adding up to exactly 50 stay on one line; 51 do not.
  std::vector<std::string> fifty = {std::string(24, 'a'), std::string(24, 'b')};
  // Each gap between pieces counts two bytes: 24 + 24 + 2 = 50.
  EXPECT_EQ(repr_paren_list(fifty, false).find('\n'), std::string::npos);
  std::vector<std::string> fifty_one = {std::string(24, 'a'), std::string(25, 'b')};
  EXPECT_EQ(repr_paren_list(fifty_one, true),
            "(\n  " + std::string(24, 'a') + ",\n  " + std::string(25, 'b') + ",\n)");
  // With the flag set, even an empty list gets its comma, so the "()" of an empty array cannot
  // come from such a call.
  EXPECT_EQ(repr_paren_list({}, true), "(,)");
}

TEST(Repr, ScalarsAndTypes) {
  // Decimals keep their scale, so 100 at scale 2 prints 1.00. Durations are split from the largest
  // unit down and zero parts are left out: -93600 seconds is -(86400 + 7200), one day and two
  // hours, with the sign on each part. The second duration field does not show in the text.
  struct Case {
    Value v;
    const char* text;
  } cases[] = {
      {Value::none(), "none"},
      {Value::auto_(), "auto"},
      {Value::boolean(true), "true"},
      {Value::integer(-42), "-42"},
      {Value::integer(0), "0"},
      {Value::integer(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Value::integer(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
      {Value::version({1, 2, 3}), "version(1, 2, 3)"},
      {bytes_of_vector({}), "bytes(0)"},
      {Value::datetime(Datetime::make_date(2024, 1, 5)), "datetime(year: 2024, month: 1, day: 5)"},
      {Value::datetime(Datetime::make_time(9, 3, 0)), "datetime(hour: 9, minute: 3, second: 0)"},
      {Value::decimal(Decimal::from_parts(false, 2, 100)), "decimal(\"1.00\")"},
      {Value::decimal(Decimal::from_parts(true, 3, 5)), "decimal(\"-0.005\")"},
      {Value::duration({-93600, 0}), "duration(days: -1, hours: -2)"},
      {Value::duration({90061, 5}), "duration(days: 1, hours: 1, minutes: 1, seconds: 1)"},
      {Value::duration({}), "duration()"},
      {Value::type(type_of_value(Value::none())), "type(none)"},
      {Value::type(type_of_value(Value::auto_())), "type(auto)"},
      {Value::type(type_of_value(Value::integer(1))), "int"},
      {Value::type(type_of_value(make_dict())), "dictionary"},
      {Value::module(std::nullopt, make_rc<ModuleRecord>()), "<module>"},
      {Value::module(Str("foo"), make_rc<ModuleRecord>()), "<module foo>"},
      {Value::styles({}), "styles(..)"},
      {Value::symbol_single("x"), "symbol(\"x\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReprR(c.v), c.text);
}

TEST(Repr, Symbols) {
  // Static because the symbol record below keeps a pointer into this table and must not outlive
  // it.
  static const SymbolVariantEntry kArrow[] = {
      {"", "\xe2\x86\x92", nullptr},
      {"r.double", "\xe2\x87\x92", nullptr},
  };
  EXPECT_EQ(ReprR(Value::symbol_list(kArrow, 2)),
            "symbol(\"\xe2\x86\x92\", (\"r.double\", \"\xe2\x87\x92\"))");
  auto rec = make_rc<SymbolRecord>();
  rec->static_list = kArrow;
  rec->static_count = 2;
  // With r applied, the entry without modifiers drops out, and r.double is listed by what is left
  // to add, double.
  rec->applied = "r";
  EXPECT_EQ(ReprR(Value::symbol_modified(rec)), "symbol((\"double\", \"\xe2\x87\x92\"))");
}

TEST(Repr, Colors) {
  // Opaque alpha is left out of the text. An alpha of 0.5 becomes hex 80, since 0.5 * 255 = 127.5
  // rounds up to 128, and a hue of -10 wraps round to 350deg.
  ProcessColor grey{ColorSpace::Luma, {0.5f, 1, 0, 0}};
  EXPECT_EQ(color_repr(grey), "luma(50%)");
  ProcessColor red{ColorSpace::Rgb, {1, 0, 0, 1}};
  EXPECT_EQ(color_repr(red), "rgb(\"#ff0000\")");
  ProcessColor clear{ColorSpace::Rgb, {1, 0, 0, 0.5f}};
  EXPECT_EQ(color_repr(clear), "rgb(\"#ff000080\")");
  ProcessColor hsv{ColorSpace::Hsv, {-10, 1, 1, 0.5f}};
  EXPECT_EQ(color_repr(hsv), "color.hsv(350deg, 100%, 100%, 50%)");
  ProcessColor cmyk{ColorSpace::Cmyk, {0, 0.5f, 1, 0.25f}};
  EXPECT_EQ(color_repr(cmyk), "cmyk(0%, 50%, 100%, 25%)");
  // A spot colour nests the text of its fallback and adds the tint as a method call.
  Color spot;
  spot.kind = ColorKind::Spot;
  spot.colorant = make_rc<SpotColorant>();
  spot.colorant->name_kind = SpotColorant::NameKind::Custom;
  spot.colorant->name = "Pantone 1";
  spot.colorant->fallback = red;
  spot.tint = 0.5;
  EXPECT_EQ(ReprR(Value::color(spot)), "color.spot(\"Pantone 1\", rgb(\"#ff0000\")).tint(50%)");
}

TEST(Repr, DescribeAcceptedTypes) {
  EXPECT_EQ(describe_accepted_types({"a"}, "or"), "a");
  EXPECT_EQ(describe_accepted_types({"a", "b"}, "or"), "a or b");
  // From three names on, a comma also stands before the last joining word.
  EXPECT_EQ(describe_accepted_types({"a", "b", "c"}, "or"), "a, b, or c");
}
