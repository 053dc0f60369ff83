/*
 * Checks how a value given to a typed HTML attribute turns into attribute text, is left out, or
 * fails with an error and hints. A table row names a tag, an attribute, a value and the wanted
 * text; run_cases hands it to cast, which finds the attribute's type through type_of and
 * tag_named, converts the value and flattens the outcome into one string. The last test converts
 * nothing and reads the descriptions the types give of their input instead. Types come from the
 * shared tables, so an edit to that data can fail a row here without a change in the casting code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/typed_tables.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/dir.h"
#include "typed/attr_cast.h"
#include "typed/typed_elements.h"

using namespace orvel::library;
using orvel::html::AttrType;
using orvel::html::kTypedAttrs;
using orvel::html::kTypedTags;

namespace {

// An unknown tag is reported as a failure and answered with the first tag, so the caller still
// gets a valid reference and the remaining rows run.
const orvel::html::TypedTag& tag_named(std::string_view name) {
  for (const auto& t : kTypedTags)
    if (t.tag == name) return t;
  // A fatal ASSERT does not compile in a function that returns a value, hence the recorded failure
  // followed by a fallback.
  ADD_FAILURE() << "no tag " << name;
  return kTypedTags[0];
}

// A negative index means that the tag does not have the attribute. The expectation records this
// without stopping, and entry 0 stands in so that the table is not read out of bounds; what the
// row reports after that is about the wrong type.
const AttrType& type_of(std::string_view tag, std::string_view attr) {
  int i = orvel::html::find_typed_attr(tag_named(tag), attr);
  EXPECT_GE(i, 0) << tag << " " << attr;
  return kTypedAttrs[i < 0 ? 0 : i].type;
}

Value s(const char* text) { return Value::str(Str(text)); }
Value arr(std::vector<Value> items) {
  EcoVec<Value> v;
  for (auto& i : items) v.push_back(i);
  return Value::array(std::move(v));
}
// Keys go in one by one in the order written, so a row controls the order of the dictionary it
// passes.
Value dict(std::initializer_list<std::pair<const char*, Value>> entries) {
  OrderedMap<Value> map;
  for (const auto& [k, v] : entries) map.insert(Str(k), v);
  return make_dict(std::move(map));
}

// "text" for an attribute, "<none>" when left out, "error: ..." with
// " | hint" for each hint.
std::string cast(std::string_view tag, std::string_view attr, Value v) {
  auto r = orvel::html::cast_attr_value(type_of(tag, attr), std::move(v));
  if (!r) {
    // Entry 0 of the error list is the message and the entries after it are hints, so the loop
    // starts at 1. An error with two entries reads "error: message | hint".
    std::string out = "error: " + r.error()[0].str();
    for (size_t i = 1; i < r.error().size(); ++i) out += " | " + r.error()[i].str();
    return out;
  }
  if (!*r) return "<none>";
  return (*r)->str();
}

// One row of a table. `want` uses the notation of cast and is compared by content, since the other
// side is a std::string.
struct Case {
  const char* tag;
  const char* attr;
  Value value;
  const char* want;
};

// The expectation is not fatal, so one bad row does not hide those after it. The tag and attribute
// are printed because the line number is the same for all rows.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(cast(c.tag, c.attr, c.value), c.want) << c.tag << " " << c.attr;
}

}  // namespace

// A list is written as one string, so an item holding the separator would read back as two items
// and is refused. The same text is fine as a plain string: "a b" passes for `class` as a string
// but fails as a single array item.
TEST(TypedAttrs, SeparatedListsJoinAndCheckTheirItems) {
  const char* space_hint =
      "error: array item may not contain a space | the array attribute will be encoded as a "
      "space-separated string";
  // The separator depends on the attribute: `class` joins with a space, `accept` and `coords` with
  // a comma and a space. An empty array gives an empty text, not an omitted attribute. For
  // `aria-relevant`, "additions text" is itself accepted as a string although it contains a space,
  // yet it is refused inside an array.
  run_cases({
      {"div", "class", arr({s("a"), s("b")}), "a b"},
      {"div", "class", s("a b"), "a b"},
      {"div", "class", arr({s("a b"), s("c")}), space_hint},
      {"div", "class", arr({}), ""},
      {"div", "class", Value::integer(3), "error: expected array or string, found integer"},
      {"input", "accept", arr({s("audio/*"), s("video/*")}), "audio/*, video/*"},
      {"area", "coords", Value::integer(3), "error: expected array, found integer"},
      {"area", "coords", arr({Value::integer(1), Value::float_(2.5)}), "1, 2.5"},
      {"div", "aria-relevant", s("additions text"), "additions text"},
      {"div", "aria-relevant", arr({s("additions text")}), space_hint},
      {"div", "aria-relevant", arr({s("all"), s("text")}), "all text"},
      {"div", "accesskey", arr({s("a"), s("b")}), "a b"},
      {"div", "accesskey", s("ab"), "error: expected exactly one character"},
      {"input", "value", arr({s("a,b")}),
       "error: array item may not contain a comma | the array attribute will be encoded as a "
       "comma-separated string"},
  });
}

// Each dictionary becomes one entry: a width of 100 is written as "100w", a density of 2 as "2x",
// and an entry with neither is just its `src`. Entries are then joined by a comma and a space.
TEST(TypedAttrs, SrcsetCandidatesAndSizesEntries) {
  Length pt480 = Length::pt(480);
  // Two different checks deal with commas. One inside "a,b.svg" is caught by the list's item
  // check, while ",a.svg" gets the message about `src` itself, so that check comes first. Unknown
  // keys are also treated differently: `srcset` rejects "extra", but `sizes` accepts an entry with
  // an additional "x" and ignores it.
  run_cases({
      {"img", "srcset", arr({dict({{"src", s("a.svg")}, {"density", Value::integer(2)}})}),
       "a.svg 2x"},
      {"img", "srcset",
       arr({dict({{"src", s("a.svg")}, {"width", Value::integer(100)}}),
            dict({{"src", s("b.svg")}})}),
       "a.svg 100w, b.svg"},
      {"img", "srcset", arr({dict({{"src", s("a,b.svg")}, {"width", Value::integer(100)}})}),
       "error: array item may not contain a comma | the array attribute will be encoded as a "
       "comma-separated string"},
      {"img", "srcset", arr({dict({{"src", s(",a.svg")}})}),
       "error: `src` must not start or end with a comma"},
      {"img", "srcset", arr({dict({{"src", s("")}})}), "error: `src` must not be empty"},
      {"img", "srcset",
       arr({dict({{"src", s("a")}, {"width", Value::integer(1)}, {"density", Value::integer(1)}})}),
       "error: cannot specify both `width` and `density`"},
      {"img", "srcset", arr({dict({{"src", s("a")}, {"width", Value::integer(0)}})}),
       "error: number must be positive"},
      {"img", "srcset", arr({dict({{"src", s("a")}, {"density", Value::float_(-1)}})}),
       "error: number must be positive"},
      {"img", "srcset", arr({dict({{"src", s("a")}, {"extra", Value::integer(1)}})}),
       "error: unexpected key \"extra\", valid keys are \"src\", \"width\", and \"density\""},
      {"img", "srcset", arr({dict({{"width", Value::integer(1)}})}),
       "error: dictionary does not contain key \"src\""},
      {"img", "srcset", arr({s("a.svg")}), "error: expected dictionary, found string"},
      {"img", "sizes",
       arr({dict({{"condition", s("max-width: 600px")}, {"size", Value::length(pt480)}})}),
       "(max-width: 600px) 480pt"},
      {"img", "sizes",
       arr({dict({{"condition", s("a")}, {"size", Value::length(pt480)}, {"x", Value::none()}})}),
       "(a) 480pt"},
      {"img", "sizes", arr({dict({{"condition", s("a")}, {"size", Value::integer(3)}})}),
       "error: expected length, found integer | a length needs a unit - did you mean 3pt? | CSS "
       "lengths that are not expressible as Orvel lengths are not yet supported | you can use "
       "`html.elem` to create a raw attribute"},
      {"img", "sizes", arr({dict({{"size", Value::length(pt480)}})}),
       "error: dictionary does not contain key \"condition\""},
  });
}

// The order of the members decides the outcome where more than one could fit, and the error names
// the alternatives where none does.
TEST(TypedAttrs, UnionsTakeTheFirstFittingMember) {
  // The wording of an error depends on how far the value got: "partly" has an accepted type but is
  // no known keyword, so no found type is named, while the integer 1 adds "found integer". None
  // also depends on the attribute, giving "undefined" for `aria-expanded` and an empty text for
  // `lang`. The symbol "_top" passes for `target` through its string member; `aria-live` has no
  // such member, so the symbol "off" fails despite matching a keyword's text.
  run_cases({
      {"div", "aria-checked", Value::boolean(true), "true"},
      {"div", "aria-checked", s("mixed"), "mixed"},
      {"div", "aria-checked", s("partly"), "error: expected boolean or \"mixed\""},
      {"div", "aria-checked", Value::integer(1),
       "error: expected boolean or \"mixed\", found integer"},
      {"div", "hidden", Value::boolean(false), "<none>"},
      {"div", "hidden", Value::boolean(true), ""},
      {"div", "hidden", s("until-found"), "until-found"},
      {"div", "dir", Value::auto_(), "auto"},
      {"div", "dir", dir_into_value(Dir::Rtl), "rtl"},
      {"div", "dir", dir_into_value(Dir::Ttb), "error: direction must be horizontal"},
      {"div", "aria-expanded", Value::none(), "undefined"},
      {"div", "lang", Value::none(), ""},
      {"div", "autocapitalize", Value::boolean(false), "off"},
      {"script", "type", s("module"), "module"},
      {"script", "type", s("text/x"), "text/x"},
      {"input", "step", s("any"), "any"},
      {"input", "step", Value::integer(0), "error: number must be positive"},
      {"audio", "preload", s("metadata"), "metadata"},
      {"a", "target", s("_blank"), "_blank"},
      {"a", "target", s("frame"), "frame"},
      // A symbol is no keyword, so it never selects a keyword member.
      {"a", "target", Value::symbol_single("_top"), "_top"},
      {"div", "aria-live", Value::symbol_single("off"),
       "error: expected \"assertive\", \"off\", or \"polite\", found symbol"},
  });
}

// Covers numbers, booleans, characters, dates, durations and pairs, where the text depends on the
// attribute as well as the value: true is "yes" for `translate` but "on" for `autocorrect`.
TEST(TypedAttrs, ScalarKinds) {
  Value date = Value::datetime(Datetime::make_date(2024, 3, 5));
  // Floats are written without an exponent, and 3.0 loses its fraction. Times drop seconds that
  // are zero, and years are padded to four digits, so 24 becomes 0024. A duration is split from
  // the largest unit down and zero units are skipped: 90061 is 86400 + 3600 + 60 + 1, giving "1d
  // 1h 1m 1s", and 1209600 + 59 gives "2w 59s" with the 500000000 in the second field leaving no
  // trace. A zero duration still needs one unit, "0s".
  run_cases({
      {"div", "aria-valuenow", Value::integer(3), "3"},
      {"div", "aria-valuenow", Value::float_(2.5), "2.5"},
      {"div", "aria-valuenow", Value::float_(3.0), "3"},
      {"div", "aria-valuenow", Value::float_(1e21), "1000000000000000000000"},
      {"div", "aria-valuenow", Value::float_(1e-7), "0.0000001"},
      {"div", "aria-valuenow", Value::float_(std::nan("")), "NaN"},
      {"div", "aria-valuenow", Value::float_(-std::numeric_limits<double>::infinity()), "-inf"},
      {"div", "tabindex", Value::integer(-1), "-1"},
      {"div", "tabindex", s("x"), "error: expected integer, found string"},
      {"img", "width", Value::integer(-1), "error: number must be at least zero"},
      {"img", "width", Value::integer(0), "0"},
      {"td", "colspan", Value::integer(0), "error: number must be positive"},
      {"div", "translate", Value::boolean(true), "yes"},
      {"div", "autocorrect", Value::boolean(true), "on"},
      {"div", "spellcheck", Value::boolean(false), "false"},
      {"div", "accesskey", Value::symbol_single("k"), "k"},
      {"del", "datetime", date, "2024-03-05"},
      {"del", "datetime", Value::datetime(Datetime::make_time(9, 7, 0)), "09:07"},
      {"del", "datetime", Value::datetime(Datetime::make_time(9, 7, 30)), "09:07:30"},
      {"del", "datetime", Value::datetime(Datetime::make_datetime(24, 12, 1, 23, 0, 5)),
       "0024-12-01T23:00:05"},
      {"time", "datetime", Value::duration(Duration{90061, 0}), "1d 1h 1m 1s"},
      {"time", "datetime", Value::duration(Duration{3600, 0}), "1h"},
      {"time", "datetime", Value::duration(Duration{0, 0}), "0s"},
      {"time", "datetime", Value::duration(Duration{1209600 + 59, 500000000}), "2w 59s"},
      {"time", "datetime", date, "2024-03-05"},
      {"link", "sizes",
       arr({arr({Value::integer(16), Value::integer(16)}),
            arr({Value::integer(32), Value::integer(32)})}),
       "16x16 32x32"},
      {"link", "sizes", arr({arr({Value::integer(16), Value::integer(16), Value::integer(1)})}),
       "error: array must contain exactly two items | the first item determines the value for "
       "the X axis and the second item the value for the Y axis"},
      {"link", "sizes", arr({arr({Value::integer(16), Value::integer(-2)})}),
       "error: number must be at least zero"},
  });
}

TEST(TypedAttrs, DescriptionsUniteTheMembers) {
  // Lists the members in order, a value by its own text and a type by its name. Reading a value
  // with as_str assumes that it is a string, as keywords are.
  auto names = [](const CastInfo& info) {
    std::vector<std::string> out;
    for (const CastInfo& m : info.members())
      out.push_back(m.kind() == CastInfo::Kind::Value ? m.value().as_str().str()
                                                      : std::string(m.accepted_type().name()));
    return out;
  };
  // The five-member union of input values: the list's array joins the
  // others, and the string of the list's item is already there.
  const AttrType& value = type_of("input", "value");
  EXPECT_EQ(value.kind, orvel::html::AttrKind::AnyOf);
  // This counts the members stored in the table, not the names listed below. Both are five because
  // the list adds "array" while its item type merges with "str".
  EXPECT_EQ(value.count, 5);
  EXPECT_EQ(names(orvel::html::attr_type_cast_info(value)),
            (std::vector<std::string>{"str", "float", "datetime", "color", "array"}));
  // Keywords keep their table order, with the roles' descriptions.
  CastInfo role = orvel::html::attr_type_cast_info(type_of("div", "role"));
  // Fatal on purpose, since member 1 is read next and a shorter list would be indexed past its
  // end.
  ASSERT_EQ(role.members().size(), 81u);
  EXPECT_EQ(role.members()[1].value().as_str().view(), "alert");
  EXPECT_EQ(role.members()[1].docs(),
            "A type of live region with important, and usually time-sensitive, information. See "
            "related alertdialog and status.");
  // The array comes before the string here, so the comparison fixes the order of the description
  // as well as its content.
  EXPECT_EQ(names(orvel::html::attr_type_cast_info(type_of("div", "class"))),
            (std::vector<std::string>{"array", "str"}));
}
