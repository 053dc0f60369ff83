// Headings: their levels, casts, show styles, derived fields and the
// answers that counters, references, outlines and bookmarks read.
#include "orvel-library/model/heading.h"

#include <gtest/gtest.h>

#include <limits>

#include "../introspection/counter_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/model/plain_text.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
// The introspection fixture declares a stand-in heading of its own.
using orvel::library::testing::fn1;
using orvel::library::testing::kLambdaSpan;
using orvel::library::testing::lambda;
using orvel::library::testing::lambda_engine;
using orvel::library::testing::Layout;
using orvel::library::testing::MemoOff;
using orvel::library::testing::Reader;

namespace {

struct HeadingArg2 {
  const char* name;  // nullptr for a positional argument
  Value value;
};

// Arguments keep the order of the list, and a null name sends the value to the positional ones.
Args heading_args(std::initializer_list<HeadingArg2> items) {
  Args args;
  for (const auto& a : items) {
    if (a.name)
      args.push_named(Str(a.name), a.value);
    else
      args.push_positional(a.value);
  }
  return args;
}

Value heading_body(const char* text = "Intro") { return text_element_content(Str(text)); }

SourceResult<Value> heading_construct(std::initializer_list<HeadingArg2> items) {
  EngineContext engine;
  Args args = heading_args(items);
  return element_record<HeadingElem>().construct(engine, args);
}
// A failure is reported without ending the test, and an empty Value is returned in place of the
// heading.
Value heading_of(std::initializer_list<HeadingArg2> items) {
  auto h = heading_construct(items);
  EXPECT_TRUE(h.ok()) << (h ? "" : h.error()[0].message.str());
  return h ? *h : Value();
}
// This calls set instead of construct, so no body is needed and the result is a style list that a
// chain can be built on.
Styles heading_set_rule(std::initializer_list<HeadingArg2> items) {
  EngineContext engine;
  Args args = heading_args(items);
  auto styles = element_record<HeadingElem>().set(engine, args);
  EXPECT_TRUE(styles.ok());
  return styles ? *styles : Styles();
}
// An accepted heading gives "no error", so a row that should have failed shows up as an ordinary
// string mismatch.
std::string construct_error(std::initializer_list<HeadingArg2> items) {
  auto h = heading_construct(items);
  return h ? "no error" : h.error()[0].message.str();
}

// The value must already hold a HeadingElem, because nothing checks it here. Fetch the reference
// again after a step that may give the value a new header, such as deriving fields.
const HeadingElem& as_heading(const Value& v) {
  return static_cast<const HeadingElem&>(*v.as_content().header);
}

using orvel::library::testing::plain_text_of;

const ShowStylesOps& show_ops() { return *element_record<HeadingElem>().capability<ShowStylesOps>(); }
const OutlinableOps& heading_outline_ops() {
  return *element_record<HeadingElem>().capability<OutlinableOps>();
}

}  // namespace

TEST(Heading, LevelComesFromItsOwnValueTheChainOrOffsetPlusDepth) {
  constexpr int64_t kBig = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* what;
    // Both lists only refer to arrays that live as long as `cases`, thanks to its brace
    // initialization. Building a Case in a function and returning it would leave them dangling.
    std::initializer_list<HeadingArg2> own;
    std::initializer_list<HeadingArg2> set;
    uint64_t level;
  };
  // The order of precedence is own level, styled level, then offset plus depth. With nothing
  // given, offset 0 and depth 1 make level 1; depth 2 and offset 2 make 4. Twice the largest
  // integer does not fit, so the sum stays at that largest integer instead of wrapping.
  const Case cases[] = {
      {"markup depth 1 under offset 1", {{"depth", Value::integer(1)}}, {{"offset", Value::integer(1)}}, 2},
      {"own level beats offset and depth",
       {{"level", Value::integer(5)}, {"depth", Value::integer(2)}, {"offset", Value::integer(3)}},
       {},
       5},
      {"a styled level levels headings without one", {{"depth", Value::integer(2)}}, {{"level", Value::integer(3)}}, 3},
      {"an own auto still takes the styled level", {{"level", Value::auto_()}}, {{"level", Value::integer(3)}}, 3},
      {"depth 2 with offset 2", {{"depth", Value::integer(2)}, {"offset", Value::integer(2)}}, {}, 4},
      {"nothing given", {}, {}, 1},
      {"a sum beyond the integers saturates",
       {{"depth", Value::integer(kBig)}, {"offset", Value::integer(kBig)}},
       {},
       static_cast<uint64_t>(kBig)},
  };
  for (const Case& c : cases) {
    // The row's list cannot grow, so it is copied into a vector to add the body that every heading
    // needs.
    std::vector<HeadingArg2> own(c.own);
    own.push_back({nullptr, heading_body()});
    Args args;
    for (const auto& a : own) a.name ? args.push_named(Str(a.name), a.value) : args.push_positional(a.value);
    EngineContext engine;
    auto h = element_record<HeadingElem>().construct(engine, args);
    ASSERT_TRUE(h.ok()) << c.what;
    Styles set = heading_set_rule(c.set);
    StyleChain chain(set);
    // The element is constructed without the set rule, which enters only through the chain here.
    // This is how one heading can resolve to different levels in different places.
    EXPECT_EQ(heading_resolved_level(as_heading(*h), chain), c.level) << c.what;
  }
}

TEST(Heading, CastsRejectWhatNoLevelOrNumberingCanBe) {
  struct Case {
    std::initializer_list<HeadingArg2> args;
    const char* error;
  };
  // Level and depth start at 1 while offset starts at 0, hence the two wordings for numbers that
  // are too small. Every row but the last includes a body, so the bad argument is the only thing
  // that can fail.
  const Case cases[] = {
      {{{"level", Value::integer(0)}, {nullptr, heading_body()}}, "number must be positive"},
      {{{"depth", Value::integer(-2)}, {nullptr, heading_body()}}, "number must be positive"},
      {{{"offset", Value::integer(-1)}, {nullptr, heading_body()}}, "number must be at least zero"},
      {{{"level", Value::str(Str("one"))}, {nullptr, heading_body()}}, "expected integer or auto, found string"},
      {{{"numbering", Value::str(Str("--"))}, {nullptr, heading_body()}}, "invalid numbering pattern"},
      {{{"hanging-indent", Value::integer(1)}, {nullptr, heading_body()}},
       "expected length or auto, found integer"},
      {{{"supplement", Value::integer(1)}, {nullptr, heading_body()}},
       "expected content, function, none, or auto, found integer"},
      {{{"depth", Value::integer(2)}}, "missing argument: body"},
  };
  for (const Case& c : cases) EXPECT_EQ(construct_error(c.args), c.error);
}

TEST(Heading, ShowStylesScaleTheTextByLevel) {
  struct Case {
    int64_t level;
    double size, above;  // above in em of the surrounding text
  };
  const ElementRecord& block = element_record<BlockElem>();
  // Text size falls from 1.4 to 1.2 to 1.0 and then stays: level 7 gets the same values as level
  // 3. Only level 1 has the larger space above.
  for (const Case& c : {Case{1, 1.4, 1.8}, Case{2, 1.2, 1.44}, Case{3, 1.0, 1.44}, Case{7, 1.0, 1.44}}) {
    Value h = heading_of({{"level", Value::integer(c.level)}, {nullptr, heading_body()}});
    Styles styles = show_ops().show_styles(h.as_content(), StyleChain());
    ASSERT_GE(styles.size(), 2u);
    StyleChain chain(styles);
    const TextSize* size = text_property_in<TextSize>(chain, text_field::kSize);
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->v.em, c.size) << c.level;
    // The size is purely relative, so a heading scales with the text around it.
    EXPECT_EQ(size->v.abs, 0.0);
    EXPECT_EQ(text_property_in<FontWeight>(chain, text_field::kWeight)->v, 700);
    // The order matters to the two index checks: the text size is first and the sticky flag is
    // last, at index 4.
    ASSERT_EQ(styles.size(), 5u);
    EXPECT_EQ(styles[0].property()->field, text_field::kSize);
    auto spacing_em = [&](const char* field) {
      const auto* s = style_find_typed<Smart<Spacing>>(chain, block, field_index<BlockElem>(field));
      // Block spacing is stored in em of the heading's own scaled text, so it is multiplied by the
      // size to get back to em of the surrounding text. At level 2 the space above is stored as
      // 1.44 / 1.2 = 1.2, and 1.2 * 1.2 gives 1.44. A missing style yields -1, which matches no
      // expected value.
      return s ? s->custom->rel.len.em * c.size : -1.0;
    };
    // Dividing by the size and multiplying again can be off by a rounding step, so the comparison
    // allows a tiny difference.
    EXPECT_NEAR(spacing_em("above"), c.above, 1e-12) << c.level;
    EXPECT_NEAR(spacing_em("below"), 0.75, 1e-12) << c.level;
    EXPECT_TRUE(*style_find_typed<bool>(chain, block, field_index<BlockElem>("sticky")));
    EXPECT_EQ(styles[4].property()->field, field_index<BlockElem>("sticky"));
  }
}

TEST(Heading, DerivingStoresLevelAndSupplementOnAFreshCopy) {
  EngineContext engine = lambda_engine();
  Value original = heading_of({{"depth", Value::integer(2)}, {nullptr, heading_body()}});
  // Two values now share one heading, which lets the test see whether deriving writes to the
  // shared content or to a copy.
  Value shared = original;
  Styles german = {Style(text_property(text_field::kLang, *cast_lang(Value::str(Str("de")))))};
  Styles offset = heading_set_rule({{"offset", Value::integer(1)}});
  StyleChain outer(german);
  // The chain holds both styles: the language gives the German supplement, and the offset 1 is
  // added to the heading's depth 2 to make level 3.
  StyleChain chain = outer.chain(offset);
  ASSERT_TRUE(element_record<HeadingElem>().capability<DeriveFieldsOps>()->derive_fields(shared, engine, chain).ok());
  // The reference is taken after deriving, because that step gives `shared` a new header; one
  // taken before would still show the original.
  const HeadingElem& derived = as_heading(shared);
  EXPECT_EQ(derived.level->custom->v, 3);
  EXPECT_EQ(plain_text_of(derived.supplement->v), "Abschnitt");
  EXPECT_EQ(plain_text_of(heading_outline_ops().referenceable.supplement(shared.as_content())), "Abschnitt");
  // The value it was copied from is untouched.
  EXPECT_FALSE(as_heading(original).level.has_value());
  // The first field of the record is the level, and it reads the derived value, not the unset one.
  EXPECT_EQ(repr_string(*element_record<HeadingElem>().fields[0].get(derived)), "3");
}

TEST(Heading, SupplementNoneIsEmptyAndAFunctionReceivesTheHeading) {
  EngineContext engine = lambda_engine();
  auto derive = [&](Value& h) {
    return element_record<HeadingElem>().capability<DeriveFieldsOps>()->derive_fields(h, engine, StyleChain());
  };
  Value none = heading_of({{"supplement", Value::none()}, {nullptr, heading_body()}});
  ASSERT_TRUE(derive(none).ok());
  // An explicit none becomes empty content and not an unset field, so reading the supplement
  // afterwards still finds a value.
  EXPECT_TRUE(value_equal(as_heading(none).supplement->v, empty_content()));

  Value seen;
  // The callback writes to `seen` by reference, so the test can inspect what was passed once
  // deriving has finished.
  Value fn = fn1([&](const Value& arg) {
    seen = arg;
    return text_element_content(Str("Chapter"));
  });
  Value with_fn = heading_of({{"supplement", fn}, {nullptr, heading_body("Salt")}});
  ASSERT_TRUE(derive(with_fn).ok());
  EXPECT_EQ(plain_text_of(as_heading(with_fn).supplement->v), "Chapter");
  ASSERT_TRUE(seen.is(ValueKind::Content));
  // The argument is the heading itself and not just its body, so a supplement function can look at
  // the other fields.
  EXPECT_EQ(seen.as_content().elem, &element_record<HeadingElem>());
  EXPECT_EQ(plain_text_of(as_heading(seen).body.v), "Salt");

  Value failing = heading_of({{"supplement", lambda([](Args&) -> SourceResult<Value> {
                                return support::err(error_at(kLambdaSpan, "no word for it"));
                              })},
                           {nullptr, heading_body()}});
  // An error from the supplement function stops the derivation and reaches the caller. A failing
  // numbering function is treated differently and only leaves the numbers unset.
  auto r = derive(failing);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error()[0].message.str(), "no word for it");
}

TEST(Heading, NumbersAreThePlainTextOfTheDisplayedNumber) {
  MemoOff memo;
  Numbering dotted = Numbering::pattern(*parse_numbering_pattern("1.1"));
  // These headings are filled in directly and not constructed from arguments, so the level is set
  // explicitly and no casts run.
  auto numbered = [&](int64_t level) {
    HeadingElem h;
    h.level = Smart<PositiveInt>::of(PositiveInt{level});
    h.numbering = std::optional<Numbering>(dotted);
    h.body = {heading_body()};
    return make_content(std::move(h));
  };
  HeadingElem plain_heading;
  plain_heading.body = {heading_body()};

  Layout l;
  l.place(numbered(1), 1);
  l.place(make_content(plain_heading), 1);  // unnumbered: steps nothing
  // Level 1 counts to 1, the unnumbered heading is skipped, and this level 2 heading makes it 1.1.
  // Had the unnumbered one counted, the result would be 2.1.
  Location second = l.place(numbered(2), 1);
  auto doc = l.finish();
  Reader r(*doc);

  Value h = numbered(2);
  // The counter is read at a location, so this separate heading borrows the location of the one
  // placed in the document.
  make_content_unique(h)->location = second;
  const auto& derive = element_record<HeadingElem>().capability<DeriveFieldsOps>()->derive_fields;
  ASSERT_TRUE(derive(h, r.engine, StyleChain()).ok());
  ASSERT_TRUE(as_heading(h).numbers.has_value());
  EXPECT_EQ(as_heading(h).numbers->view(), "1.1");

  // A numbering that fails leaves the numbers unset and reports nothing.
  HeadingElem broken;
  broken.numbering = std::optional<Numbering>(Numbering::func(
      lambda([](Args&) -> SourceResult<Value> { return support::err(error_at(1, "broken")); })));
  broken.body = {heading_body()};
  Value b = make_content(std::move(broken));
  // The location is valid, so the failing function is the only reason for the missing numbers.
  make_content_unique(b)->location = second;
  ASSERT_TRUE(derive(b, r.engine, StyleChain()).ok());
  EXPECT_FALSE(as_heading(b).numbers.has_value());

  // Unlocated, nothing is displayed.
  Value unlocated = numbered(1);
  ASSERT_TRUE(derive(unlocated, r.engine, StyleChain()).ok());
  EXPECT_FALSE(as_heading(unlocated).numbers.has_value());
}

TEST(Heading, OnlyNumberedHeadingsStepTheCounter) {
  const CountedOps& counted = *element_record<HeadingElem>().capability<CountedOps>();
  Value plain_h = heading_of({{"level", Value::integer(3)}, {nullptr, heading_body()}});
  EXPECT_FALSE(counted.counter_update(plain_h.as_content()).has_value());
  EXPECT_FALSE(heading_outline_ops().referenceable.numbering(plain_h.as_content()).has_value());
  // An explicit none counts the same as no numbering at all: the heading does not step the
  // counter.
  Value none_h = heading_of({{"numbering", Value::none()}, {nullptr, heading_body()}});
  EXPECT_FALSE(counted.counter_update(none_h.as_content()).has_value());

  Value numbered = heading_of({{"level", Value::integer(3)}, {"numbering", Value::str(Str("1.a"))}, {nullptr, heading_body()}});
  auto update = counted.counter_update(numbered.as_content());
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(update->kind, CounterUpdate::Kind::Step);
  // The step happens at the heading's own level, 3 here, so deeper headings advance deeper parts
  // of the number.
  EXPECT_EQ(update->level, 3u);
  EXPECT_TRUE(heading_outline_ops().referenceable.numbering(numbered.as_content()).has_value());
  Counter counter = heading_outline_ops().referenceable.counter(numbered.as_content());
  EXPECT_EQ(counter_repr(counter.key()), "counter(heading)");
}

TEST(Heading, OutlineAnswers) {
  // No chain is passed to these answers, so the level 2 comes from the heading's own depth with no
  // offset.
  Value h = heading_of({{"depth", Value::integer(2)}, {nullptr, heading_body("Salt")}});
  ContentRef ref = h.as_content();
  EXPECT_TRUE(heading_outline_ops().outlined(ref));
  EXPECT_EQ(heading_outline_ops().level(ref), 2u);
  EXPECT_EQ(plain_text_of(heading_outline_ops().body(ref)), "Salt");
  // The number stands bare, without a supplement.
  Value number = text_element_content(Str("2.1"));
  EXPECT_TRUE(value_equal(heading_outline_ops().prefix(ref, number), number));
  // Before derivation the supplement is empty.
  EXPECT_TRUE(value_equal(heading_outline_ops().referenceable.supplement(ref), empty_content()));
  Value hidden = heading_of({{"outlined", Value::boolean(false)}, {nullptr, heading_body()}});
  EXPECT_FALSE(heading_outline_ops().outlined(hidden.as_content()));
}

TEST(Heading, BookmarksFollowOutlinedUnlessGiven) {
  struct Case {
    std::optional<bool> outlined;
    // An empty optional means the argument is not passed at all, which is kept apart from passing
    // auto; both must follow `outlined`.
    std::optional<Value> bookmarked;
    bool bookmark;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true},
      {false, std::nullopt, false},
      {false, Value::auto_(), false},
      {false, Value::boolean(true), true},
      {true, Value::boolean(false), false},
  };
  for (const Case& c : cases) {
    Args args;
    if (c.outlined) args.push_named(Str("outlined"), Value::boolean(*c.outlined));
    if (c.bookmarked) args.push_named(Str("bookmarked"), *c.bookmarked);
    args.push_positional(heading_body());
    EngineContext engine;
    Value h = *element_record<HeadingElem>().construct(engine, args);
    // A given boolean wins in either direction: it bookmarks a heading hidden from the outline,
    // and it drops the bookmark of one that is listed.
    EXPECT_EQ(heading_bookmarked(as_heading(h), StyleChain()), c.bookmark);
    // The dependence runs one way only. `bookmarked` never changes `outlined`, which is true
    // unless given.
    EXPECT_EQ(heading_outline_ops().outlined(h.as_content()), c.outlined.value_or(true));
  }
}

TEST(Heading, LabelsDoNotBreakEqualityButNumbersShowInHashAndDebug) {
  Value a = heading_of({{"depth", Value::integer(1)}, {nullptr, heading_body()}});
  Value b = heading_of({{"depth", Value::integer(1)}, {nullptr, heading_body()}});
  // The label sits in the content header beside the fields, and equality does not look at it.
  make_content_unique(b)->label = 7;
  EXPECT_TRUE(value_equal(a, b));

  Value numbered = a;
  // The numbers are written to an unshared copy, so `a` keeps none and the two digests can be
  // compared.
  static_cast<HeadingElem&>(*make_content_unique(numbered)).numbers = Str("1");
  const ElementRecord& rec = element_record<HeadingElem>();
  auto digest = [&](const Value& v) {
    orvel::utils::Hasher h;
    // The record's own hash function is called on the header, so the digest covers what the
    // element itself feeds in.
    rec.hash(*v.as_content().header, h);
    return h.finish();
  };
  EXPECT_NE(digest(a), digest(numbered));
  std::string text = rec.debug(*numbered.as_content().header);
  // The closing brace in the searched text pins the numbers as the last field printed.
  EXPECT_NE(text.find("numbers: Some(\"1\") }"), std::string::npos) << text;
  // Searching from position 0 only makes this a prefix test. The level prints as None because it
  // was never derived; only the depth was given.
  EXPECT_EQ(text.rfind("HeadingElem { level: None, depth: Some(1)", 0), 0u) << text;
}
