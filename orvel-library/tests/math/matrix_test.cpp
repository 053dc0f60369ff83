// Vectors, case distinctions and matrices: their arguments, defaults, set
// rules and read-back forms, and the rows a matrix makes of its arguments.
#include <gtest/gtest.h>

#include "../layout/elem_call.h"
#include "alloc_count.h"
#include "case_args.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/grid/grid_resolver.h"
#include "orvel-library/math/matrix.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::text;
using orvel::library::testing::str;
using orvel::library::testing::em;
using orvel::library::testing::array;

const ElementRecord& vec() { return element_record<math::VecElem>(); }
const ElementRecord& cases() { return element_record<math::CasesElem>(); }
const ElementRecord& matrix_mat() { return element_record<math::MatElem>(); }

// The cast goes unchecked, so v must already hold a matrix element. The reference points into the
// content that v holds, so use it only while v is alive.
const math::MatElem& mat_of(const Value& v) {
  return static_cast<const math::MatElem&>(*v.as_content().header);
}

}  // namespace

// own_field reads what the element itself stores, while read_field also looks through the style
// chain and the defaults. With no arguments the settings are stored as unset, whereas children is
// stored as an empty list.
TEST(MathVecCases, DefaultsChildrenAndFieldNames) {
  Value v = made(vec(), {});
  EXPECT_EQ(own_field(v, "children"), "()");
  EXPECT_EQ(read_field(v, "delim"), "(\"(\", \")\")");
  EXPECT_EQ(read_field(v, "align"), "center");
  EXPECT_EQ(read_field(v, "gap"), "0% + 0.2em");
  Value c = made(cases(), {});
  EXPECT_EQ(own_field(c, "children"), "()");
  EXPECT_EQ(read_field(c, "delim"), "(\"{\", \"}\")");
  EXPECT_EQ(read_field(c, "reverse"), "false");
  EXPECT_EQ(read_field(c, "gap"), "0% + 0.2em");
  // Reading a default does not write it back. The settings stay unset, which is what lets a set
  // rule still reach them.
  for (const char* name : {"delim", "align", "gap"}) EXPECT_EQ(own_field(v, name), "unset");

  // Each child is content: strings become text, none the empty content.
  Value three = made(vec(), {{nullptr, str("a")}, {nullptr, Value::none()}, {nullptr, text("b")}});
  EXPECT_EQ(own_field(three, "children"), "([a], [], [b])");
  // Children are cast from the left and the first bad one ends the call. The value at index i
  // carries span 10 + i, so the integer at index 1 is reported at 11 and the one at index 2 is
  // never mentioned.
  EXPECT_EQ(call(cases(), {{nullptr, text("a")}, {nullptr, Value::integer(1)},
                           {nullptr, Value::integer(2)}}),
            "error: expected content, found integer @11");

  const char* vec_names[] = {"delim", "align", "gap", "children"};
  const char* cases_names[] = {"delim", "reverse", "gap", "children"};
  // Field ids follow the order of the name lists, with children last. The two elements differ only
  // at id 1, which is align for one and reverse for the other.
  for (uint8_t i = 0; i < 4; ++i) {
    EXPECT_EQ(vec().field_id(vec_names[i]), i);
    EXPECT_EQ(cases().field_id(cases_names[i]), i);
  }
  EXPECT_EQ(vec().field_id("reverse"), std::nullopt);
  EXPECT_EQ(cases().field_id("align"), std::nullopt);
}

// Each case goes through both the constructor and a set rule, which must agree on message and
// span. A value that fails its cast is reported at 10 + index, an argument that nothing takes at
// 20 + index.
TEST(MathVecCases, NamedArgumentErrors) {
  struct Case {
    const ElementRecord* rec;
    const char* name;
    Value v;
    const char* error;
  };
  // An alignment with a vertical part is refused even when it also has a horizontal one. A string
  // fails earlier, on its type, and so gets a different message.
  const Case cases_[] = {
      {&vec(), "align", align(VerticalAlignment::Top),
       "error: expected `start`, `left`, `center`, `right`, or `end`, found top @10"},
      {&vec(), "align", align(HorizontalAlignment::Left, VerticalAlignment::Top),
       "error: expected `start`, `left`, `center`, `right`, or `end`, found left + top @10"},
      {&vec(), "align", str("left"), "error: expected alignment, found string @10"},
      {&vec(), "gap", Value::integer(5), "error: expected relative length, found integer @10"},
      {&cases(), "reverse", Value::integer(1), "error: expected boolean, found integer @10"},
      {&cases(), "gap", str("x"), "error: expected relative length, found string @10"},
      {&cases(), "align", align(HorizontalAlignment::Left), "error: unexpected argument: align @20"},
  };
  for (const Case& c : cases_) {
    EXPECT_EQ(call(*c.rec, {{c.name, c.v}}), c.error) << c.rec->name << " " << c.name;
    EXPECT_EQ(set_outcome(*c.rec, make_args({{c.name, c.v}})), c.error) << c.rec->name;
  }
  // A plain length is widened to a relative one when stored, so 1em reads back as 0% + 1em.
  Value right = made(vec(), {{"align", align(HorizontalAlignment::Right)}, {"gap", em(1)}});
  EXPECT_EQ(own_field(right, "align"), "right");
  EXPECT_EQ(own_field(right, "gap"), "0% + 1em");
  EXPECT_EQ(own_field(made(cases(), {{"reverse", Value::boolean(true)}}), "reverse"), "true");
}

TEST(MathVecCases, SetRulesInFieldOrder) {
  // Only `gap`: one property, field 2; the rest stay with their defaults.
  Styles gap = styles(vec(), {{"gap", em(1)}});
  ASSERT_EQ(gap.size(), 1u);
  EXPECT_EQ(gap[0].property()->field, 2);
  StyleChain chain(gap);
  // The element is made without the chain and stores no gap. The chain is consulted only when the
  // field is read, and the fields it does not set fall through to their defaults.
  Value v = made(vec(), {});
  EXPECT_EQ(read_field(v, "gap", chain), "0% + 1em");
  EXPECT_EQ(read_field(v, "delim", chain), "(\"(\", \")\")");
  EXPECT_EQ(read_field(v, "align", chain), "center");

  // The arguments come as gap, reverse, delim, but the properties come out in field order. The
  // single string `[` fills both sides of the pair, with the closing `]` derived from it.
  EXPECT_EQ(set_outcome(cases(), make_args({{"gap", em(1)},
                                            {"reverse", Value::boolean(true)},
                                            {"delim", str("[")}})),
            "delim=DelimiterPair { open: Delimiter(Some('[')), close: Delimiter(Some(']')) }, "
            "reverse=true, gap=1em");
  Styles brackets = styles(cases(), {{"delim", str("[")}});
  StyleChain outer(brackets);
  EXPECT_EQ(read_field(made(cases(), {}), "delim", outer), "(\"[\", \"]\")");
  // An own setting beats the chain, none included.
  EXPECT_EQ(read_field(made(cases(), {{"delim", Value::none()}}), "delim", outer), "(none, none)");
  // Only the constructor takes children from positional arguments. In a set rule the text is left
  // over at index 0 and is reported at 20.
  EXPECT_EQ(set_outcome(vec(), make_args({{nullptr, text("x")}})), "error: unexpected argument @20");
}

// If no positional argument is an array, they all form one row. If at least one is, each has to be
// an array and becomes a row of its own, and shorter rows are filled up to the widest one.
TEST(MathMat, RowsFromTheArguments) {
  struct Case {
    const char* what;
    CaseArgs args;
    const char* rows;
  };
  // In the padding case the widths are 2 and 1, so the second row gains one empty cell. An empty
  // array next to a row of two gains both, and a named argument between two cells does not split
  // the row.
  const Case cases_[] = {
      {"no argument: one row of no cells", {}, "((),)"},
      {"no array: one row of them all",
       {{nullptr, Value::integer(1)}, {nullptr, Value::integer(2)}, {nullptr, Value::integer(3)}},
       "(([1], [2], [3]),)"},
      {"shorter rows are padded at the end",
       {{nullptr, array({Value::integer(1), Value::integer(2)})}, {nullptr, array({Value::integer(3)})}},
       "(([1], [2]), ([3], []))"},
      {"cells are displayed",
       {{nullptr, array({Value::integer(1), str("a"), Value::none()})}},
       "(([1], [a], []),)"},
      {"an empty row is padded too",
       {{nullptr, array({})}, {nullptr, array({text("x"), text("y")})}},
       "(([], []), ([x], [y]))"},
      {"named arguments are no rows",
       {{nullptr, text("x")}, {"align", align(HorizontalAlignment::Left)}, {nullptr, text("y")}},
       "(([x], [y]),)"},
  };
  for (const Case& c : cases_) {
    auto m = construct_elem(matrix_mat(), case_args(c.args));
    ASSERT_TRUE(m.ok()) << c.what << ": " << outcome(m);
    EXPECT_EQ(own_field(*m, "rows"), c.rows) << c.what;
    // Checks the stored cells apart from the printed form: each row must be as wide as the first,
    // so the matrix is rectangular.
    for (const math::MatRow& row : mat_of(*m).rows)
      EXPECT_EQ(row.cells.size(), mat_of(*m).rows[0].cells.size()) << c.what;
  }
  // The padding is the one shared empty content.
  Value padded = made(matrix_mat(), {{nullptr, array({text("a"), text("b")})}, {nullptr, array({})}});
  // This compares header pointers, not contents. A new empty content for each padded cell would
  // still print as [] but would fail here.
  EXPECT_EQ(mat_of(padded).rows[1].cells[1].v.as_content().header,
            empty_content().as_content().header);

  // Some array: then every one must be; the first other one fails.
  EXPECT_EQ(call(matrix_mat(), {{nullptr, array({Value::integer(1), Value::integer(2)})},
                         {nullptr, Value::integer(3)}}),
            "error: expected array, found integer @11");
  // The integer comes before the array, so the constructor has to look at the later arguments
  // before it can treat 1 as a cell. Taken alone, 1 would have been valid.
  EXPECT_EQ(call(matrix_mat(), {{nullptr, Value::integer(1)},
                         {nullptr, array({Value::integer(2), Value::integer(3)})}}),
            "error: expected array, found integer @10");
  // Two arguments are wrong here, at 11 and 12, and only the first is reported. An empty array is
  // enough to ask for rows.
  EXPECT_EQ(call(matrix_mat(), {{nullptr, array({})}, {nullptr, str("a")}, {nullptr, Value::integer(3)}}),
            "error: expected array, found string @11");
}

TEST(MathMat, SettingsDefaultsAndTheGapShorthand) {
  Value plain = made(matrix_mat(), {});
  EXPECT_EQ(read_field(plain, "delim"), "(\"(\", \")\")");
  EXPECT_EQ(read_field(plain, "align"), "center");
  EXPECT_EQ(read_field(plain, "augment"), "none");
  // The two gaps have separate defaults, 0.2em and 0.5em, although one `gap` argument can set
  // both.
  EXPECT_EQ(read_field(plain, "row-gap"), "0% + 0.2em");
  EXPECT_EQ(read_field(plain, "column-gap"), "0% + 0.5em");

  // `gap` fills the gaps not given, whatever the order.
  for (bool gap_first : {true, false}) {
    // Both orders give row-gap 2em and gap 1em. The more specific name has to win each time, so
    // only column-gap takes the 1em.
    auto args = gap_first ? make_args({{"gap", em(1)}, {"row-gap", em(2)}, {nullptr, array({})}})
                          : make_args({{"row-gap", em(2)}, {"gap", em(1)}, {nullptr, array({})}});
    auto m = construct_elem(matrix_mat(), std::move(args));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(own_field(*m, "row-gap"), "0% + 2em") << gap_first;
    EXPECT_EQ(own_field(*m, "column-gap"), "0% + 1em") << gap_first;
  }
  // It is no field: unknown by name, never stored, yet documented.
  EXPECT_EQ(matrix_mat().field_id("gap"), std::nullopt);
  // `gap` still occupies slot 3 of the field table, which is why row-gap has id 4 and rows id 6.
  // Removing the entry would shift the ids after it.
  EXPECT_EQ(matrix_mat().field_id("rows"), 6);
  EXPECT_EQ(matrix_mat().field_id("row-gap"), 4);
  EXPECT_EQ(matrix_mat().fields[3].name, "gap");
  EXPECT_FALSE(matrix_mat().fields[3].settable);
  ASSERT_NE(matrix_mat().fields[3].default_value, nullptr);
  // The documented default is zero, which is not what unset gaps read back as: those give 0.2em
  // and 0.5em.
  EXPECT_EQ(repr_string(*matrix_mat().fields[3].default_value()), "0% + 0pt");

  // A set rule expands the shorthand too, so one argument yields two properties. A length of zero
  // still counts as given.
  EXPECT_EQ(set_outcome(matrix_mat(), make_args({{"gap", Value::length(Length::pt(0))}})),
            "row-gap=0pt, column-gap=0pt");
  // column-gap comes before gap and keeps its 3em, so the shorthand fills row-gap alone. The
  // integer 1 for augment becomes one vertical offset with no horizontal ones, and none for delim
  // clears both sides.
  EXPECT_EQ(set_outcome(matrix_mat(), make_args({{"column-gap", em(3)},
                                          {"gap", em(1)},
                                          {"augment", Value::integer(1)},
                                          {"align", align(HorizontalAlignment::Left)},
                                          {"delim", Value::none()}})),
            "delim=DelimiterPair { open: Delimiter(None), close: Delimiter(None) }, align=Left, "
            "augment=Augment { hline: AugmentOffsets([]), vline: AugmentOffsets([1]), "
            "stroke: Auto }, row-gap=1em, column-gap=3em");
  EXPECT_EQ(set_outcome(matrix_mat(), make_args({{nullptr, array({})}})), "error: unexpected argument @20");

  struct Case {
    const char* name;
    Value v;
    const char* error;
  };
  const Case errors[] = {
      {"align", align(VerticalAlignment::Top),
       "error: expected `start`, `left`, `center`, `right`, or `end`, found top @10"},
      {"row-gap", Value::integer(5), "error: expected relative length, found integer @10"},
      {"gap", Value::boolean(true), "error: expected relative length, found boolean @10"},
      {"augment", str("x"), "error: expected integer, dictionary, or none, found string @10"},
      {"delim", str("a"), "error: invalid delimiter: \"a\" @10"},
  };
  // Only the constructor gets the extra array, since a set rule refuses positional arguments. The
  // bad value is at index 0 both times, so both report 10.
  for (const Case& c : errors) {
    EXPECT_EQ(call(matrix_mat(), {{c.name, c.v}, {nullptr, array({})}}), c.error) << c.name;
    EXPECT_EQ(set_outcome(matrix_mat(), make_args({{c.name, c.v}})), c.error) << c.name;
  }
  // Every occurrence is cast: a bad later one fails although the first is good.
  EXPECT_EQ(call(matrix_mat(), {{"augment", Value::integer(1)}, {"augment", str("x")}, {nullptr, array({})}}),
            "error: expected integer, dictionary, or none, found string @11");
}

TEST(MathMat, AGridBeyondTheCapIsRefusedBeforeAnyCell) {
  // 17 rows padded to 61681 cells are 1,048,577 cells: one past the cap.
  ASSERT_EQ(17u * 61681u, kMaxGridPositions + 1);
  // The wide row gives 61681 cells and the 16 short rows one each, 61697 in all. Padding alone
  // breaks the cap, so the check must use row count times widest row, not the number of cells
  // given.
  EcoVec<Value> wide;
  for (int i = 0; i < 61681; ++i) wide.push_back(Value::integer(i));
  Args refused(kCallSpan, {});
  refused.push_positional(Value::array(wide));
  for (int i = 0; i < 16; ++i) refused.push_positional(array({Value::integer(i)}));
  {
    // Counting starts once the arguments are built, so their storage is left out. The limit of 16
    // KiB is below one byte for each cell of the wide row, so even converting that row before the
    // check would fail.
    AllocationCount count;
    EngineContext engine;
    auto m = matrix_mat().construct(engine, refused);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error()[0].message.str(), "matrix has too many cells");
    EXPECT_EQ(m.error()[0].span, kCallSpan);
    // Nowhere near the 32 MiB the cells would take.
    EXPECT_LT(count.bytes(), 16u * 1024);
  }
  // One flat row past the cap too.
  EcoVec<Value> flat;
  // The bound is inclusive, which makes cap + 1 values. None of them is an array, so they would
  // form a single row, and the cap has to hold on that path as well.
  for (uint64_t i = 0; i <= kMaxGridPositions; ++i) flat.push_back(Value::none());
  Args long_row(kCallSpan, {});
  for (const Value& v : flat) long_row.push_positional(v);
  EngineContext engine;
  auto row = matrix_mat().construct(engine, long_row);
  ASSERT_FALSE(row.ok());
  EXPECT_EQ(row.error()[0].message.str(), "matrix has too many cells");

  // 1024 rows padded to 1024 cells are exactly the cap: accepted.
  EcoVec<Value> full;
  // 1024 times 1024 is 1,048,576, the cap itself, so the comparison must let equality pass. The
  // other 1023 rows are empty arrays and consist of padding only.
  for (int i = 0; i < 1024; ++i) full.push_back(Value::none());
  Args at_cap(kCallSpan, {});
  at_cap.push_positional(Value::array(full));
  for (int i = 0; i < 1023; ++i) at_cap.push_positional(array({}));
  auto m = matrix_mat().construct(engine, at_cap);
  ASSERT_TRUE(m.ok()) << outcome(m);
  EXPECT_EQ(mat_of(*m).rows.size(), 1024u);
  EXPECT_EQ(mat_of(*m).rows.back().cells.size(), 1024u);
}

TEST(MathMat, EachGridElementAnswersMathOnlyAlone) {
  // The whole capability set is compared, so an extra capability fails just as a missing one does.
  for (const ElementRecord* rec : {&vec(), &cases(), &matrix_mat()}) {
    EXPECT_EQ(rec->capabilities, CapabilitySet{Capability::MathOnly}) << rec->name;
    EXPECT_EQ(rec->source_module, "math/matrix");
  }
  EXPECT_EQ(matrix_mat().title, "Matrix");
  EXPECT_EQ(vec().title, "Vector");
  EXPECT_EQ(cases().title, "Cases");
}
