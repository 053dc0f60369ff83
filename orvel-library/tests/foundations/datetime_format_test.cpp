/*
 * Runs `display` on datetimes through the native call helper and compares the outcome text, then
 * drives the pattern check and the formatter directly. A successful display comes back as a quoted
 * string, a failure as its message with a span: 9 is the receiver, 10 and up the values of the
 * further arguments, 20 and up those arguments as a whole, and 100 the call. Several tests repeat
 * or interleave patterns, because a remembered pattern and a reused buffer must not let one call
 * change the next.
 */
#include "orvel-library/foundations/datetime_format.h"

#include <gtest/gtest.h>

#include "native_call.h"
#include "orvel-library/foundations/datetime.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

Value date(int32_t y, unsigned m, unsigned d) {
  return Value::datetime(Datetime::make_date(y, m, d));
}
Value time_of_day(unsigned h, unsigned m, unsigned s) {
  return Value::datetime(Datetime::make_time(h, m, s));
}

// `display` on `self` (at span 9) with further arguments.
std::string display(Value self, std::initializer_list<std::pair<const char*, Value>> more = {}) {
  // The receiver goes in front after the further arguments have been given their spans, so the
  // first of them still reports 10 for its value and 20 for the argument.
  Args args = make_args(more);
  args.items.insert(0, Arg{std::nullopt, std::move(self), 9, 9});
  return outcome(call_native(scope_function(datetime_type_scope(), "display"), std::move(args)));
}
// The null name makes the pattern a positional argument, which is how `display` takes it.
std::string display(Value self, const char* pattern) {
  return display(std::move(self), {{nullptr, Value::str(pattern)}});
}

// The parser's message for a pattern, or "ok".
std::string parse_error(std::string_view pattern) {
  // Only the error text is kept, so a caller can compare the message and the index inside it with
  // one string.
  auto r = check_datetime_pattern(pattern);
  return r ? "ok" : r.error();
}

}  // namespace

// With no pattern, or with auto, the parts a datetime has choose the layout: date, time, or both
// with a space between. The year is padded to four digits with the sign outside that width, so -44
// gives -0044.
TEST(DatetimeDisplay, DefaultPatterns) {
  EXPECT_EQ(display(date(2012, 8, 3)), "\"2012-08-03\"");
  EXPECT_EQ(display(time_of_day(18, 2, 23)), "\"18:02:23\"");
  EXPECT_EQ(display(Value::datetime(Datetime::make_datetime(2012, 8, 3, 18, 2, 23))),
            "\"2012-08-03 18:02:23\"");
  EXPECT_EQ(display(date(-44, 3, 15), {{nullptr, Value::auto_()}}), "\"-0044-03-15\"");
}

TEST(DatetimeDisplay, ComponentsAndModifiers) {
  Value summer = date(2012, 8, 3);  // a Friday
  Value evening = time_of_day(18, 2, 23);
  struct Case {
    Value v;
    const char* pattern;
    const char* expected;
  };
  // The week cases sit where the numbering schemes part. 2021-01-03 is a Sunday: it closes ISO
  // week 53 of 2020, opens Sunday-based week 01 as the year's first Sunday, and is still in
  // Monday-based week 00 because the first Monday is the 4th. Hour 0 shows as 12AM and hour 12 as
  // 12PM. A backslash at the end is reported at its own index, while an unknown escape is reported
  // at the character after the backslash, so both escape failures name index 3.
  const Case cases[] = {
      {summer, "plain text, no brackets", "plain text, no brackets"},
      {summer, "\\[", "["},
      {summer, "]", "]"},
      {summer, "a\\\\b\\]", "a\\b]"},
      {summer, "[day padding:none] [month repr:short] [year]", "3 Aug 2012"},
      {summer, "[month repr:long]", "August"},
      {summer, "[day padding:space]|[month padding:none]", " 3|8"},
      {summer, "[year repr:last_two] [year sign:mandatory]", "12 +2012"},
      {summer, "[  year   padding:none  ]", "2012"},
      {date(5, 1, 1), "[year]|[year padding:space]|[year padding:none]", "0005|   5|5"},
      {date(-5, 1, 1), "[year repr:last_two]|[year padding:none]", "05|-5"},
      {summer, "[weekday] [weekday repr:short]", "Friday Fri"},
      {summer,
       "[weekday repr:monday] [weekday repr:sunday] [weekday repr:monday one_indexed:false]",
       "5 6 4"},
      {date(2012, 8, 5), "[weekday repr:sunday one_indexed:false]", "0"},
      {date(2021, 1, 3), "[week_number]", "53"},
      {date(2021, 1, 3), "[year base:iso_week]", "2020"},
      {date(2021, 1, 3), "[week_number repr:sunday] [week_number repr:monday]", "01 00"},
      {date(2024, 1, 7), "[week_number repr:sunday padding:none] [week_number repr:monday]",
       "1 01"},
      {evening, "[hour repr:12] [period case:lower]", "06 pm"},
      {time_of_day(0, 5, 9), "[hour repr:12 padding:none][period] [minute]:[second]", "12AM 05:09"},
      {time_of_day(12, 0, 0), "[hour repr:12][period]", "12PM"},
      {summer, "[hour]", "error: failed to format datetime (insufficient information) @100"},
      {evening, "[year]", "error: failed to format datetime (insufficient information) @100"},
      {evening, "[weekday]", "error: failed to format datetime (insufficient information) @100"},
      {summer, "abc\\", "error: expected valid escape sequence at index 3 @10"},
      {summer, "ab\\n", "error: expected valid escape sequence at index 3 @10"},
      {summer, "x[year", "error: missing closing bracket for bracket at index 1 @10"},
  };
  for (const Case& c : cases) {
    std::string expected = c.expected;
    // Expected texts in the table are bare. Those that are not errors get the quotes that the
    // outcome puts around a string, so an expected display text must not itself begin with
    // "error:".
    if (expected.rfind("error:", 0) != 0) expected = "\"" + expected + "\"";
    // The outcome quotes a backslash as a string literal does.
    if (std::string_view(c.pattern) == "a\\\\b\\]") expected = "\"a\\\\b]\"";
    EXPECT_EQ(display(c.v, c.pattern), expected) << c.pattern;
  }
}

// The indices count from the start of the pattern. A missing bracket is reported at the opening
// one, a bad name or modifier at its own first character after any spaces: in "[year padding:zero
// padding:none]" the second `padding` starts at 6 + 13 = 19. An absent name is found before an
// absent bracket, so "[" asks for a component name. Names and modifier values are case-sensitive,
// and each component accepts its own set, so `padding:zero` fails on `weekday`.
TEST(DatetimePattern, ParseFailures) {
  struct Case {
    const char* pattern;
    const char* message;
  };
  const Case cases[] = {
      {"[year]", "ok"},
      {"[year", "missing closing bracket for bracket at index 0"},
      {"[year ", "missing closing bracket for bracket at index 0"},
      {"[year [month]]", "missing closing bracket for bracket at index 0"},
      {"ab[]", "expected component name at index 2"},
      {"[ ]", "expected component name at index 0"},
      {"[", "expected component name at index 0"},
      {"[yaer]", "invalid component name 'yaer' at index 1"},
      {"[  Year]", "invalid component name 'Year' at index 3"},
      {"[ordinal]", "invalid component name 'ordinal' at index 1"},
      {"[year padding:bogus]", "invalid modifier 'padding:bogus' at index 6"},
      {"[year  padding]", "invalid modifier 'padding' at index 7"},
      {"[year padding:]", "invalid modifier 'padding:' at index 6"},
      {"[day repr:long]", "invalid modifier 'repr:long' at index 5"},
      {"[weekday padding:zero]", "invalid modifier 'padding:zero' at index 9"},
      {"[week_number repr:iso]", "invalid modifier 'repr:iso' at index 13"},
      {"[period case:Lower]", "invalid modifier 'case:Lower' at index 8"},
      {"[year padding:zero padding:none]",
       "failed to parse datetime format (duplicate modifier `padding` at index 19)"},
      {"\\", "expected valid escape sequence at index 0"},
      {"\\x", "expected valid escape sequence at index 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.pattern), c.message) << c.pattern;
  // The last sound pattern is remembered: each case again, after a sound
  // pattern and after itself, gives the same answer.
  for (const Case& c : cases) {
    EXPECT_EQ(parse_error("[year]"), "ok");
    EXPECT_EQ(parse_error(c.pattern), c.message) << c.pattern;
    EXPECT_EQ(parse_error(c.pattern), c.message) << c.pattern;
  }
}

TEST(DatetimeDisplay, IntakeOrder) {
  // A pattern error wins over an unexpected argument.
  EXPECT_EQ(display(date(2012, 8, 3), {{nullptr, Value::str("[year")}, {"extra", Value::none()}}),
            "error: missing closing bracket for bracket at index 0 @10");
  // With a sound pattern the leftover argument is reported, at the span of the whole argument (21)
  // and not at that of its value (11).
  EXPECT_EQ(display(date(2012, 8, 3), {{nullptr, Value::str("[year]")}, {nullptr, Value::none()}}),
            "error: unexpected argument @21");
  EXPECT_EQ(display(date(2012, 8, 3), {{nullptr, Value::integer(1)}}),
            "error: expected string or auto, found integer @10");
  EXPECT_EQ(display(Value::integer(1)), "error: expected datetime, found integer @9");
  // A symbol is accepted where a string is expected, and its text is then read as a pattern.
  EXPECT_EQ(display(date(2012, 8, 3), {{nullptr, Value::symbol_single("[day]")}}), "\"03\"");
}

// The text is written into a buffer kept between calls: a long display
// after a short one, and a short one after a long one, are whole and alone.
TEST(DatetimeDisplay, SuccessiveDisplaysShareNoText) {
  // The long pattern has 800 * 15 = 12000 characters and its text 800 * 8 = 6400, far more than
  // the two digits displayed before and after it.
  std::string pattern;
  for (int i = 0; i < 800; ++i) pattern += "[year]-[month] ";
  std::string expected;
  for (int i = 0; i < 800; ++i) expected += "2012-08 ";
  EXPECT_EQ(display(date(2012, 8, 3), "[day]"), "\"03\"");
  EXPECT_EQ(display(date(2012, 8, 3), pattern.c_str()), "\"" + expected + "\"");
  EXPECT_EQ(display(date(2012, 8, 3), "[month]"), "\"08\"");
  // A failed display between two good ones must leave nothing behind for the next.
  EXPECT_EQ(display(date(2012, 8, 3), "[hour]"),
            "error: failed to format datetime (insufficient information) @100");
  EXPECT_EQ(display(date(2012, 8, 3), "[day]"), "\"03\"");
}

// The formatter on its own: a kept pattern, a faulty one (written as it is
// read, so a component the datetime lacks fails before a later fault) and
// one too long to keep give what reading each afresh gives.
TEST(DatetimePattern, FormatterReadsEachPatternAfresh) {
  // Forty copies of 14 characters make a pattern of 560, which writes 40 * 6 = 240 characters.
  std::string long_pattern;
  for (int i = 0; i < 40; ++i) long_pattern += "[day].[month] ";
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += "03.08 ";
  struct Case {
    std::string pattern;
    std::string expected;
  };
  // In "[hour] [day" the date has no hour, so that failure comes before the open bracket at index
  // 7 is reached. In "[year] [day" the year can be written, and the bracket is what fails. The
  // first pattern returns after the long one, to show that the long one did not disturb what is
  // kept.
  const Case cases[] = {
      {"[year]-[month]", "2012-08"},
      {"[day] \\[x]", "03 [x]"},
      {"[hour] [day", "failed to format datetime (insufficient information)"},
      {"[year] [day", "missing closing bracket for bracket at index 7"},
      {long_pattern, long_text},
      {"[year]-[month]", "2012-08"},
      {"", ""},
  };
  // It has a date and no time, which is what makes `[hour]` fail.
  const Datetime d = Datetime::make_date(2012, 8, 3);
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      // Checking another sound pattern first means that the next call cannot lean on a remembered
      // copy of its own pattern, while the repeated call below can.
      EXPECT_EQ(parse_error("[month]"), "ok");
      // The formatter appends to what the string holds. The marker shows this: if the text
      // replaced it, `substr(1)` would lose the first character of the result. After a failure
      // only the message is compared, not what was already written.
      std::string out = "<";
      auto written = format_datetime(d, c.pattern, out);
      EXPECT_EQ(written ? out.substr(1) : written.error(), c.expected) << c.pattern;
      // The assignment inside the call resets the string to the marker before the formatter
      // receives it.
      written = format_datetime(d, c.pattern, out = "<");
      EXPECT_EQ(written ? out.substr(1) : written.error(), c.expected) << c.pattern;
    }
}
