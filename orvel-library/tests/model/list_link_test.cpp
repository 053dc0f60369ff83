// Bullet lists, enumerations and links: what their constructors accept and
// refuse, how markers and numbers follow from the settings, and which URLs
// an exporter may write as links.
#include <gtest/gtest.h>

#include <limits>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/dict.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/plain_text.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using orvel::library::testing::make_args;
using orvel::library::testing::outcome;

namespace {

using Arg2 = std::pair<const char*, Value>;

// The call's argument list stands at 100, argument i's value at 10 + i.
template <class E>
std::string construct_from(const std::vector<Arg2>& items) {
  EngineContext engine;
  Args args(100, {});
  SpanBits i = 0;
  for (const auto& [name, v] : items) {
    // A null name makes the argument positional; any other name makes it a named one. The spans
    // grow with the index, so an outcome ending in @10 blames the value of the first argument,
    // while @100 blames the call as a whole, as it does for a missing body.
    args.items.push_back(Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, v, 10 + i, 20 + i});
    ++i;
  }
  // The result is flattened to text, so a test can compare a refusal's message and span in one
  // string, or just a prefix of it where the rest does not matter.
  return outcome(element_record<E>().construct(engine, args));
}
template <class E>
std::string list_link_construct(std::initializer_list<Arg2> items) {
  return construct_from<E>(std::vector<Arg2>(items));
}
template <class E>
Value list_link_make(std::initializer_list<Arg2> items) {
  EngineContext engine;
  Args args = make_args(items);
  auto v = element_record<E>().construct(engine, args);
  // EXPECT_TRUE does not stop the test: a refused construction is reported with its first message,
  // and the caller goes on with a none value. Use this only for arguments that must be accepted.
  EXPECT_TRUE(v.ok()) << (v ? "" : v.error()[0].message.str());
  return v ? *v : Value();
}
template <class E>
const E& as(const Value& v) {
  // The cast is unchecked, so the caller must already know that the value holds content of element
  // type E. The reference points into that content; keep the Value in a variable if the reference
  // is used beyond the current expression.
  return static_cast<const E&>(*v.as_content().header);
}

using orvel::library::testing::text;
using orvel::library::testing::str;
using orvel::library::testing::plain_text_of;
using orvel::library::testing::array;
using orvel::library::testing::dict;
using orvel::library::testing::pt;

TEST(List, ConstructionErrorsAndItems) {
  struct Case {
    std::vector<Arg2> args;
    const char* error;  // a prefix of the message; null: accepted
  };
  const Case cases[] = {
      {{{"marker", array({})}}, "error: array must contain at least one marker @10"},
      {{{"marker", Value::integer(1)}}, "error: expected content, array, or function, found integer"},
      {{{"marker-align", pt(1)}}, "error: expected alignment, found length @10"},
      {{{nullptr, Value::integer(3)}}, "error: expected content, found integer @10"},
      {{{nullptr, text("a")}, {nullptr, str("b")}, {nullptr, Value()}}, nullptr},
      {{}, nullptr},
  };
  // Errors are compared by prefix, which is why a case may leave out the span. For accepted input,
  // rfind with position 0 can match only at the very start, so the word "error" further along in
  // the outcome does no harm.
  for (const Case& c : cases) {
    std::string got = construct_from<ListElem>(c.args);
    if (c.error)
      EXPECT_EQ(got.substr(0, std::string(c.error).size()), c.error);
    else
      EXPECT_EQ(got.rfind("error", 0), std::string::npos) << got;
  }
  // Each positional argument becomes one item: the string is turned into content and wrapped in a
  // ListItem, and the none value still counts, giving three items and not two. With no arguments
  // the list is made with no items.
  const Value three = list_link_make<ListElem>({{nullptr, text("a")}, {nullptr, str("b")}, {nullptr, Value()}});
  ASSERT_EQ(as<ListElem>(three).children.items.size(), 3u);
  EXPECT_EQ(plain_text_of(as<ListItem>(as<ListElem>(three).children.items[1]).body.v), "b");
  EXPECT_TRUE(as<ListElem>(list_link_make<ListElem>({})).children.items.empty());
}

TEST(List, MarkersByDepth) {
  EngineContext engine;
  StyleChain none;
  std::string shown;
  // Three default markers serve all depths by wrapping around: depths 0, 1 and 2 take the first,
  // second and third, and depth 3 comes back to the first.
  for (uint64_t depth = 0; depth < 4; ++depth)
    shown += plain_text_of(*resolve_bullet_marker(default_bullet_marker(), depth, engine, none, 0)) + " ";
  EXPECT_EQ(shown, "\u2022 \u2023 \u2013 \u2022 ");

  // One marker serves every depth and reads back as that content.
  const Value one = list_link_make<ListElem>({{"marker", array({text("*")})}});
  // The marker is a reference into the content held by "one", so that value has to stay alive for
  // the checks below. Depth 3 with a single marker wraps to that same marker.
  const BulletMarker& m = *as<ListElem>(one).marker;
  EXPECT_EQ(plain_text_of(*resolve_bullet_marker(m, 3, engine, none, 0)), "*");
  EXPECT_TRUE(FieldType<BulletMarker>::to_value(m).is(ValueKind::Content));

  // Numbers and strings in an array become text markers.
  const Value mixed = list_link_make<ListElem>({{"marker", array({Value::integer(1), str("a")})}});
  const BulletMarker& m2 = *as<ListElem>(mixed).marker;
  EXPECT_EQ(plain_text_of(*resolve_bullet_marker(m2, 0, engine, none, 0)), "1");
  EXPECT_EQ(plain_text_of(*resolve_bullet_marker(m2, 1, engine, none, 0)), "a");
}

TEST(List, EveryMarkerArgumentIsTakenAndTheLastWins) {
  // Both named markers are removed from the argument list, the later "b" overriding "a", and the
  // positional text stays behind for whoever reads the items. That is why exactly one argument is
  // left.
  Args args = make_args({{"marker", str("a")}, {nullptr, text("x")}, {"marker", str("b")}});
  auto marker = take_named_marker(args);
  ASSERT_TRUE(marker.ok() && marker->has_value());
  EXPECT_EQ(plain_text_of(FieldType<BulletMarker>::to_value(**marker)), "b");
  EXPECT_EQ(args.items.size(), 1u);
  Args none = make_args({{nullptr, text("x")}});
  // Absence is not an error: the call succeeds with an empty optional, which lets the caller tell
  // "not given" from a marker that was refused.
  EXPECT_FALSE(take_named_marker(none)->has_value());
}

TEST(List, DepthSumsAlongTheChain) {
  Styles outer, inner;
  // Each nested list adds its own 1 to the styles, and reading the depth sums them instead of
  // taking the innermost value: 1 + 1 gives 2 in the inner chain, and a chain without the property
  // gives 0.
  outer.push_back(Style(list_depth_property(1)));
  inner.push_back(Style(list_depth_property(1)));
  StyleChain base;
  StyleChain a = base.chain(outer);
  StyleChain b = a.chain(inner);
  EXPECT_EQ(list_depth_in(base), 0u);
  EXPECT_EQ(list_depth_in(b), 2u);
}

TEST(Enum, ItemNumbers) {
  using N = EnumNumber;
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  struct Case {
    N start;
    bool reversed;
    std::vector<N> own;
    std::vector<uint64_t> want;
  };
  // An item without its own number goes one on from the item before it, and an item's own number
  // restarts the count there: reversed {auto, 10, auto} gives 3, 10, 9. An automatic start is 1
  // going up, but the item count going down, hence the 3. Counting stops at the ends of the range
  // instead of wrapping: down from 1 gives 1, 0, 0, and the item after the largest number repeats
  // it.
  const Case cases[] = {
      {N::auto_(), false, {N(), N(), N()}, {1, 2, 3}},
      {N::of(3), false, {N(), N()}, {3, 4}},
      {N::auto_(), true, {N(), N(), N()}, {3, 2, 1}},
      {N::auto_(), true, {N(), N::of(10), N()}, {3, 10, 9}},
      {N::of(1), true, {N(), N(), N()}, {1, 0, 0}},
      {N::of(0), false, {N(), N(), N()}, {0, 1, 2}},
      {N::auto_(), false, {N::of(7), N(), N()}, {7, 8, 9}},
      {N::auto_(), true, {N::of(7), N(), N()}, {7, 6, 5}},
      {N::auto_(), false, {N::of(max), N()}, {max, max}},
      {N::auto_(), false, {N::of(2), N(), N()}, {2, 3, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(enum_item_numbers(c.start, c.reversed, c.own), c.want);
}

TEST(Enum, Labels) {
  EngineContext engine;
  StyleChain none;
  const Numbering pattern = Numbering::pattern(*parse_numbering_pattern("1.a)"));
  const std::vector<uint64_t> no_parents, one_parent{1}, two_parents{1, 2};
  // The number of parents is the nesting depth, and k is the item's own number. Without "full"
  // only the piece for that depth is written, followed by the suffix; with it the parents' numbers
  // are written first.
  auto label = [&](const Numbering& n, bool full, const std::vector<uint64_t>& parents,
                   uint64_t k) { return plain_text_of(*enum_item_label(n, full, parents, k, engine, none, 0)); };
  EXPECT_EQ(label(default_enum_numbering(), false, no_parents, 1), "1.");
  EXPECT_EQ(label(default_enum_numbering(), false, one_parent, 2), "2.");
  EXPECT_EQ(label(pattern, false, no_parents, 2), "2)");
  // One parent selects the second piece of "1.a)". Its "." prefix is left out because nothing
  // stands before it, so 2 becomes "b)". Two parents go past the last piece, which is then used
  // again: 3 becomes "c)". The full form of parent 1 and number 2 keeps the prefix: "1.b)".
  EXPECT_EQ(label(pattern, false, one_parent, 2), "b)");
  EXPECT_EQ(label(pattern, false, two_parents, 3), "c)");
  EXPECT_EQ(label(pattern, true, one_parent, 2), "1.b)");
  // A kind that cannot write the number falls back to digits.
  const Numbering circled = Numbering::pattern(*parse_numbering_pattern("\u2460"));
  EXPECT_EQ(label(circled, false, no_parents, 51), "51");
}

TEST(Enum, ConstructionErrorsAndArrays) {
  // A two-entry array is shorthand for an item: the first entry is its number, the second its
  // body. The pair (5, x) must therefore give an item whose own number is 5.
  const Value pair = list_link_make<EnumElem>({{nullptr, array({Value::integer(5), text("x")})}});
  const auto& item = as<EnumItem>(as<EnumElem>(pair).children.items[0]);
  EXPECT_EQ(*item.number->custom, 5u);
  EXPECT_EQ(list_link_construct<EnumElem>({{nullptr, array({Value::integer(1), text("x"), text("y")})}}),
            "error: array must contain exactly two entries @10");
  // A bare integer is not a list entry, since it could carry a number but no body. Negative
  // numbers are refused both as the start and as an item's own number.
  EXPECT_EQ(list_link_construct<EnumElem>({{nullptr, Value::integer(3)}}),
            "error: expected array or content, found integer @10");
  EXPECT_EQ(list_link_construct<EnumElem>({{"start", Value::integer(-1)}}),
            "error: number must be at least zero @10");
  EXPECT_EQ(list_link_construct<EnumItem>({{nullptr, Value::integer(-1)}, {nullptr, text("b")}}),
            "error: number must be at least zero @10");
  EXPECT_EQ(list_link_construct<EnumItem>({}), "error: missing argument: body @100");
  // The number is recognised by its type, not its place, so it may follow the body.
  const Value numbered = list_link_make<EnumItem>({{nullptr, text("b")}, {nullptr, Value::integer(5)}});
  EXPECT_EQ(*as<EnumItem>(numbered).number->custom, 5u);
}

TEST(Enum, ParentsFoldOutermostFirst) {
  Styles outer, inner;
  // Reading the parents joins the lists from the outermost style inwards, giving {2, 7}. The order
  // matters, because full labels write the parents' numbers from left to right.
  outer.push_back(Style(enum_parents_property(2)));
  inner.push_back(Style(enum_parents_property(7)));
  StyleChain base;
  StyleChain a = base.chain(outer);
  StyleChain b = a.chain(inner);
  EXPECT_EQ(enum_parents_in(b), (std::vector<uint64_t>{2, 7}));
  EXPECT_TRUE(enum_parents_in(base).empty());
}

TEST(Link, ConstructionCastsTheDestination) {
  // The scheme takes 8 bytes, so the padding brings this URL to exactly kMaxUrlBytes, the longest
  // one accepted; one more byte is refused.
  const std::string long_url = "https://" + std::string(kMaxUrlBytes - 8, 'a');
  const std::string too_long = long_url + "a";
  struct Case {
    std::vector<Arg2> args;
    const char* want;  // a prefix of the outcome
  };
  // A URL alone is enough, as its body can be derived from it, but a label needs an explicit body.
  // The destination is judged before the body is missed: page 0 without a body reports the page.
  // It must also be positional, so a named "dest" does not count. A position needs exactly page, x
  // and y, with pages counted from 1 and finite coordinates.
  const Case cases[] = {
      {{{nullptr, str(long_url.c_str())}}, "link("},
      {{{nullptr, str(too_long.c_str())}}, "error: URL is too long @10"},
      {{{nullptr, str("")}}, "error: URL must not be empty @10"},
      {{{nullptr, dict({{"page", Value::integer(0)}, {"x", pt(0)}, {"y", pt(0)}})}},
       "error: number must be positive @10"},
      {{{nullptr, dict({{"page", Value::integer(1)}, {"x", pt(0)}})}},
       "error: dictionary does not contain key \"y\" @10"},
      {{{nullptr, dict({{"page", Value::integer(1)}, {"x", pt(0)}, {"y", pt(0)}, {"z", pt(0)}})}},
       "error: unexpected key \"z\", valid keys are \"page\", \"x\", and \"y\" @10"},
      {{{nullptr, dict({{"page", Value::integer(1)},
                        {"x", Value::length(Length{std::numeric_limits<double>::infinity(), 0})},
                        {"y", pt(0)}})},
        {nullptr, text("b")}},
       "error: coordinate must be finite @10"},
      {{{nullptr, Value::label(1)}}, "error: missing argument: body @100"},
      {{{"dest", str("https://a")}}, "error: missing argument: destination"},
      {{{nullptr, Value::integer(1)}},
       "error: expected string, dictionary, location, or label, found integer @10"},
  };
  for (const Case& c : cases) {
    std::string got = construct_from<LinkElem>(c.args);
    EXPECT_EQ(got.substr(0, std::string(c.want).size()), c.want) << got;
  }
  // An em part of a coordinate is dropped; the position reads back as given.
  const Value pos = list_link_make<LinkElem>(
      {{nullptr, dict({{"page", Value::integer(2)}, {"x", Value::length(Length{0, 1})}, {"y", pt(3)}})},
       {nullptr, text("b")}});
  // The x given was 0 absolute plus 1 em, so only the 0 remains. The position is held as a page
  // and a point, yet it is turned back into a dictionary when read as a value.
  const Destination& d = *as<LinkElem>(pos).dest.dest;
  EXPECT_EQ(d.point.x, 0);
  EXPECT_EQ(d.page, 2u);
  EXPECT_TRUE(FieldType<LinkTarget>::to_value(as<LinkElem>(pos).dest).is(ValueKind::Dict));
  // A label link is made even when no element carries the label.
  EXPECT_TRUE(as<LinkElem>(list_link_make<LinkElem>({{nullptr, Value::label(1)}, {nullptr, text("b")}}))
                  .dest.is_label());
}

TEST(Link, BodyFromUrl) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://a.org", "https://a.org"}, {"mailto:a@b", "a@b"}, {"tel:123", "123"},
      {"mailto:", ""},                    {"MAILTO:x", "MAILTO:x"},
  };
  // The shown body is the URL without a leading "mailto:" or "tel:", so "mailto:a@b" shows "a@b"
  // and a bare "mailto:" shows nothing. The match is case-sensitive: "MAILTO:x" is shown whole.
  for (const auto& [url, shown] : cases) EXPECT_EQ(plain_text_of(link_body_from_url(url)), shown) << url;
}

TEST(Link, UrlSafety) {
  const std::pair<const char*, bool> cases[] = {
      {"javascript:x", false},     {" JavaScript:x", false}, {"java\tscript:x", false},
      {"data:text/html,x", false}, {"vbscript:x", false},    {"https://a", true},
      {"HTTP://a", true},          {"#x", true},             {"ch.html", true},
      {"mailto:a@b", true},        {"tel:1", true},          {"ftp://a", true},
      {"a/b:c", true},
  };
  // The scheme is matched regardless of case, leading blanks and embedded tabs, because browsers
  // drop such characters before they read it. A URL without a scheme is accepted, and in "a/b:c"
  // the colon comes after a slash, so it does not end a scheme.
  for (const auto& [url, safe] : cases) EXPECT_EQ(link_url_is_safe(url), safe) << url;
}

TEST(Link, MarkersCannotBeConstructed) {
  // The refusal is placed on the call itself, at 100, since there is no argument to blame.
  EXPECT_EQ(list_link_construct<LinkMarker>({}), "error: cannot be constructed manually @100");
  EXPECT_EQ(list_link_construct<DirectLinkElem>({}), "error: cannot be constructed manually @100");
}

}  // namespace
