// Track sizings and per-cell settings of grids and tables: their casts,
// folds, resolution per cell and value forms.
#include <gtest/gtest.h>

#include "../elem_call.h"
#include "orvel-library/foundations/calc.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/grid/celled.h"
#include "orvel-library/layout/grid/track_sizings.h"
#include "../../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::pt;
using orvel::library::testing::fr;
using orvel::library::testing::str;
using orvel::library::testing::array;
const Value kSettingsRed = rgb(1, 0, 0);
const Value kSettingsBlue = rgb(0, 0, 1);

// Gives a success and a failure the same text form, so one table can expect either. A success goes
// back through its value form first, which tests both directions; a failure shows only its first
// error.
template <class T>
std::string settings_cast_text(const HintedResult<T>& r) {
  if (!r) return "error: " + r.error()[0].str();
  return repr_string(FieldType<T>::to_value(*r));
}

// Hashes through hash_sizings, so the tests can hold the hash of two lists against their equality.
Hash128 settings_hash_of(const TrackSizings& t) {
  orvel::utils::Hasher h;
  hash_sizings(h, t);
  return h.finish();
}

}  // namespace

TEST(TrackSizings, CastsSizesCountsAndArrays) {
  // A count of n becomes n automatic tracks, and a lone size becomes a list of one. A count is
  // accepted only at the top level: inside an array an integer is refused, and that message no
  // longer offers integer or array.
  const std::pair<Value, const char*> cases[] = {
      {Value::integer(3), "(auto, auto, auto)"},
      {Value::integer(0), "error: number must be positive"},
      {Value::integer(-2), "error: number must be positive"},
      {fr(1), "(1fr,)"},
      {Value::auto_(), "(auto,)"},
      {array({}), "()"},
      {array({pt(24), fr(1)}), "(0% + 24pt, 1fr)"},
      {array({Value::integer(1), Value::integer(2)}),
       "error: expected auto, relative length, or fraction, found integer"},
      {Value::none(), "error: expected auto, relative length, fraction, integer, or array, found none"},
      {str("x"), "error: expected auto, relative length, fraction, integer, or array, found string"},
      {Value::float_(1.5),
       "error: expected auto, relative length, fraction, integer, or array, found float"},
      // A huge count is refused before any track is made.
      {Value::integer(2'000'000), "error: number too large"},
      {Value::integer(1'048'577), "error: number too large"},
      {Value::integer(1'000'000'000'000), "error: number too large"},
  };
  for (const auto& [v, expected] : cases) {
    // The input is printed on failure because all cases share this one assertion.
    EXPECT_EQ(settings_cast_text(cast_track_sizings(v)), expected) << repr_string(v);
  }
}

TEST(TrackSizings, FourTracksStayInlineAndFiveMoveOutAlike) {
  TrackSizings four{Sizing::auto_(), Sizing::auto_(), Sizing::of_fr({1}), Sizing::auto_()};
  EXPECT_TRUE(four.is_inline());
  // `five` starts as a copy, so `four` stays as it was for the comparisons further down.
  TrackSizings five = four;
  five.push_back(Sizing::of_rel(Rel{Length::pt(2), {}}));
  EXPECT_FALSE(five.is_inline());
  EXPECT_EQ(five.size(), 5u);
  // Looks at a track that was added before the fifth one, to see that it kept its place when the
  // list left its inline storage.
  EXPECT_EQ(five[2], Sizing::of_fr({1}));

  TrackSizings five_copy = five;
  // Equality and hash must follow the tracks and not where they are stored, so a copy has to match
  // in both.
  EXPECT_EQ(five_copy, five);
  EXPECT_EQ(settings_hash_of(five_copy), settings_hash_of(five));
  // The two lists agree in their first four tracks, so only the length and the fifth track can
  // tell them apart.
  EXPECT_FALSE(five == four);
  EXPECT_NE(settings_hash_of(five), settings_hash_of(four));
  TrackSizings four_again{Sizing::auto_(), Sizing::auto_(), Sizing::of_fr({1}), Sizing::auto_()};
  EXPECT_EQ(four_again, four);
  EXPECT_EQ(settings_hash_of(four_again), settings_hash_of(four));
}

TEST(TrackSizings, DebugFormAndTheLastNamedArgument) {
  EXPECT_EQ(debug_track_sizings(TrackSizings{Sizing::auto_()}), "TrackSizings([Auto])");
  // When a name is given twice the later one wins: 1 and then 2 gives two tracks.
  Args args = make_args({{"columns", Value::integer(1)}, {"columns", Value::integer(2)}});
  EXPECT_EQ(taken(take_named_track_sizings(args, "columns")), "TrackSizings([Auto, Auto])");
  // The later value is valid, yet the call still fails, so an overridden argument must be cast too
  // and not just dropped.
  Args bad_first = make_args({{"columns", str("x")}, {"columns", Value::integer(2)}});
  EXPECT_EQ(taken(take_named_track_sizings(bad_first, "columns")),
            "error: expected auto, relative length, fraction, integer, or array, found string @10");
}

TEST(CelledSettings, ArraysCycleByColumn) {
  auto fill = cast_celled<OptionalPaint>(array({kSettingsRed, kSettingsBlue}));
  ASSERT_TRUE(fill.ok());
  EngineContext engine;
  StyleChain chain;
  // With two entries, columns 0 to 3 get red, blue, red, blue. The second row expects the same
  // colours, so the row must not shift the cycle.
  for (uint64_t y = 0; y < 2; ++y)
    for (uint64_t x = 0; x < 4; ++x) {
      auto got = resolve_celled(*fill, engine, chain, x, y);
      ASSERT_TRUE(got.ok());
      EXPECT_EQ(repr_string(FieldType<OptionalPaint>::to_value(*got)),
                repr_string(x % 2 ? kSettingsBlue : kSettingsRed));
    }

  auto aligns = cast_celled<SmartAlignment>(
      array({align(HorizontalAlignment::Left), align(HorizontalAlignment::Right)}));
  ASSERT_TRUE(aligns.ok());
  // Column 4 of a two-entry array wraps to entry 0, which is left.
  EXPECT_EQ(FieldType<SmartAlignment>::debug(*resolve_celled(*aligns, engine, chain, 4, 0)),
            "Custom(H(Left))");
}

TEST(CelledSettings, EmptyArraysGiveTheEmptySetting) {
  EngineContext engine;
  StyleChain chain;
  auto fill = cast_celled<OptionalPaint>(array({}));
  auto aligns = cast_celled<SmartAlignment>(array({}));
  auto inset = cast_celled<SidesRel>(array({}));
  auto stroke = cast_celled<StrokeSides>(array({}));
  // An empty array has no entry to cycle to, so each setting falls back to its own empty value: no
  // fill, automatic alignment, and sides with nothing set, which print as an empty dictionary.
  // Column 3 and row 1 show that this holds away from the first cell too.
  EXPECT_EQ(FieldType<OptionalPaint>::debug(*resolve_celled(*fill, engine, chain, 3, 1)), "None");
  EXPECT_EQ(FieldType<SmartAlignment>::debug(*resolve_celled(*aligns, engine, chain, 3, 1)), "Auto");
  EXPECT_EQ(repr_string(sides_rel_to_value(*resolve_celled(*inset, engine, chain, 3, 1))), "(:)");
  EXPECT_EQ(repr_string(stroke_sides_to_value(*resolve_celled(*stroke, engine, chain, 3, 1))),
            "(:)");
}

TEST(CelledSettings, CastFailures) {
  // The results are turned to text here because each setting has its own result type. An array
  // inside an array is refused, since entries are cast as plain settings. A stroke dictionary
  // naming a side is read as sides, so `paint` beside `left` is an unknown key.
  const std::pair<std::string, std::string> cases[] = {
      {settings_cast_text(cast_celled<SidesRel>(Value::none())),
       "error: expected relative length, dictionary, array, or function, found none"},
      {settings_cast_text(cast_celled<SmartAlignment>(Value::none())),
       "error: expected alignment, auto, array, or function, found none"},
      {settings_cast_text(cast_celled<OptionalPaint>(Value::auto_())),
       "error: expected color, gradient, tiling, none, array, or function, found auto"},
      {settings_cast_text(cast_celled<StrokeSides>(Value::auto_())),
       "error: expected length, color, gradient, tiling, dictionary, stroke, none, array, or "
       "function, found auto"},
      {settings_cast_text(cast_celled<OptionalPaint>(array({kSettingsRed, array({kSettingsBlue})}))),
       "error: expected color, gradient, tiling, or none, found array"},
      {settings_cast_text(cast_celled<StrokeSides>(dict({{"left", kSettingsRed}, {"paint", kSettingsBlue}}))),
       "error: unexpected key \"paint\", valid keys are \"left\", \"top\", \"right\", "
       "\"bottom\", \"x\", \"y\", and \"rest\""},
      {settings_cast_text(cast_celled<SidesRel>(dict({{"foo", pt(1)}}))), "error: unexpected key \"foo\""},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(CelledSettings, StrokeSidesFromDictionaries) {
  // `rest` fills only the sides not named, even though it comes first here. The `none` for the top
  // is a value of its own and must not be replaced by the 1pt.
  auto rest = cast_celled<StrokeSides>(dict({{"rest", pt(1)}, {"top", Value::none()}}));
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(repr_string(celled_to_value(*rest)), "(left: 1pt, top: none, right: 1pt, bottom: 1pt)");
  auto empty = cast_celled<StrokeSides>(dict({}));
  ASSERT_TRUE(empty.ok());
  // An empty dictionary leaves every side unset, which differs from setting them to `none`.
  EXPECT_EQ(*empty->as_value(), unset_stroke_sides());
}

TEST(CelledSettings, AFunctionIsCalledPerCellAndItsErrorsStandAtIt) {
  EngineContext engine;
  StyleChain chain;
  // A distinct number, so that finding it in the error below proves the span came from the
  // function value.
  constexpr SpanBits kFuncSpan = 77;
  // `calc.max` of (x, y) is an integer: not a fill.
  auto fill = cast_celled<OptionalPaint>(Value::func_native(&calc_max(), kFuncSpan));
  // The cast succeeds because what a function returns is known only once it is called for a cell.
  ASSERT_TRUE(fill.ok());
  // The function gets the column and the row, so the result is max(2, 5) = 5. That is cast as a
  // plain fill, hence a message that offers neither array nor function.
  auto bad = resolve_celled(*fill, engine, chain, 2, 5);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error()[0].message.str(), "expected color, gradient, tiling, or none, found integer");
  EXPECT_EQ(bad.error()[0].span, kFuncSpan);
  // A function of one parameter fails at the first cell with its own error.
  auto one = cast_celled<OptionalPaint>(Value::func_native(&calc_abs(), kFuncSpan));
  // The cell's x and y are passed as two arguments; the function takes one, so the second is left
  // over.
  auto failed = resolve_celled(*one, engine, chain, 0, 0);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error()[0].message.str(), "unexpected argument");
}

TEST(CelledSettings, SingleValuesFoldSideBySideAndOthersReplace) {
  auto inner = *cast_celled<SidesRel>(dict({{"left", pt(2)}}));
  auto outer = *cast_celled<SidesRel>(dict({{"top", pt(3)}}));
  // The inner value sets only the left and the outer only the top, so both survive; sides set by
  // neither are left out of the text.
  EXPECT_EQ(repr_string(celled_to_value(fold_celled(inner, outer))), "(left: 0% + 2pt, top: 0% + 3pt)");
  auto func = *cast_celled<SidesRel>(Value::func_native(&calc_max()));
  // When either operand is a function there are no sides to merge yet, so the first argument wins
  // whole: the function here, the plain value in the next check.
  EXPECT_TRUE(fold_celled(func, outer).as_func());
  EXPECT_TRUE(fold_celled(inner, func).as_value());
  // The inner left of 2pt wins over the table default, while the other three sides take its 5pt.
  auto over_table = fold_celled(inner, table_default_inset());
  EXPECT_EQ(FieldType<SidesRel>::debug(*over_table.as_value()),
            debug_sides_rel(SidesRel{{Rel{Length::pt(2), {}}},
                                     {Rel{Length::pt(5), {}}},
                                     {Rel{Length::pt(5), {}}},
                                     {Rel{Length::pt(5), {}}}}));
}
