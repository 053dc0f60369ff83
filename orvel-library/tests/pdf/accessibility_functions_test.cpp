// The `pdf` module's table summary, header cell and data cell: what each
// writes into its new table or cell, what it keeps, and its argument errors
// at their spans.
#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/model/table.h"
#include "orvel-library/pdf/accessibility.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// The default text gives content that prints as "[x]", which the header cell test compares the
// kept body with.
Value accessibility_functions_word(const char* text = "x") { return text_element_content(Str(text)); }

// Checks that the content in v is of element type E and returns its header as that type. The
// reference points into the content v holds, so callers keep v in a named variable for as long as
// they use the result.
template <class E>
const E& accessibility_functions_elem_of(const Value& v) {
  EXPECT_EQ(v.as_content().elem, &element_record<E>());
  return static_cast<const E&>(*v.as_content().header);
}

// Runs a native function that is expected to succeed. A null name in items marks a positional
// argument. On failure the outcome text is printed with the failed check, and a default Value is
// returned because there is no result to dereference.
Value accessibility_functions_call(const FunctionRecord& f, std::initializer_list<std::pair<const char*, Value>> items) {
  auto r = call_native(f, make_args(items));
  EXPECT_TRUE(r.ok()) << outcome(r);
  return r.ok() ? *r : Value();
}

// A labelled cell spanning two columns, as `table.cell(colspan: 2)[x] <l>`.
Value spanning_cell() {
  // The span of two columns is a field the header and data functions must carry over, while the
  // label is something they must leave behind. Setting both lets one input show the two
  // behaviours.
  TableCell cell;
  cell.body = ContentValue{accessibility_functions_word()};
  cell.colspan = PositiveInt{2};
  cell.label = 7;
  return make_content(std::move(cell));
}

}  // namespace

TEST(PdfHeaderCell, MarksContentOrACellAsAHeaderWithItsLevelAndScope) {
  Value plain_cell = accessibility_functions_call(pdf_header_cell(), {{nullptr, accessibility_functions_word()}});
  const TableCell& plain = accessibility_functions_elem_of<TableCell>(plain_cell);
  // The kind is optional and, once set, either auto or a custom value. Both layers are checked
  // before custom is dereferenced below.
  ASSERT_TRUE(plain.kind && !plain.kind->is_auto());
  EXPECT_EQ(*plain.kind->custom, CellKind::header(1, HeaderScope::Column));
  EXPECT_EQ(repr_string(plain.body.v), "[x]");
  // A column span the input never had stays unset and is not filled in with a default.
  EXPECT_FALSE(plain.colspan);

  // The scope is given twice, first "both" and then "row", and the result below has the row scope,
  // so the last occurrence wins. The named arguments also come before the positional cell, which
  // shows that their order relative to it does not matter.
  Value marked = accessibility_functions_call(pdf_header_cell(), {{"scope", Value::str(Str("both"))},
                                          {"level", Value::integer(3)},
                                          {"scope", Value::str(Str("row"))},
                                          {nullptr, spanning_cell()}});
  const TableCell& cell = accessibility_functions_elem_of<TableCell>(marked);
  EXPECT_EQ(*cell.kind->custom, CellKind::header(3, HeaderScope::Row));
  ASSERT_TRUE(cell.colspan);
  EXPECT_EQ(cell.colspan->v, 2);
  // New content: the input's label does not come along, the span is detached.
  EXPECT_FALSE(cell.label);
  EXPECT_EQ(marked.as_content().span, kDetachedSpan);
}

// The spanning cell passes through both functions in turn. The second overwrites the header kind
// left by the first, and the span of 2 survives both copies.
TEST(PdfDataCell, ReplacesAHeaderKind) {
  Value header = accessibility_functions_call(pdf_header_cell(), {{nullptr, spanning_cell()}});
  Value data = accessibility_functions_call(pdf_data_cell(), {{nullptr, header}});
  const TableCell& cell = accessibility_functions_elem_of<TableCell>(data);
  EXPECT_EQ(*cell.kind->custom, CellKind::data());
  EXPECT_EQ(cell.colspan->v, 2);
}

TEST(PdfTableSummary, SetsOrDropsTheSummaryOfACopy) {
  Value table = make_content(TableElem{});
  Value summarized = accessibility_functions_call(pdf_table_summary(), {{"summary", Value::str(Str("Prices"))},
                                                {nullptr, table}});
  const TableElem& with = accessibility_functions_elem_of<TableElem>(summarized);
  // The summary has two optional layers: the outer one says whether the field was set at all, the
  // inner one whether it holds a string or none. Both must be filled here.
  ASSERT_TRUE(with.summary && *with.summary);
  EXPECT_EQ(with.summary->value().view(), "Prices");
  // The input table is read again after the call to show that the summary went into a copy and
  // left the original unset.
  EXPECT_FALSE(accessibility_functions_elem_of<TableElem>(table).summary);

  // Leaving the summary out does not keep the old "Prices". The field ends up set to none, so the
  // outer layer is filled and the inner one empty.
  Value dropped = accessibility_functions_call(pdf_table_summary(), {{nullptr, summarized}});
  const TableElem& without = accessibility_functions_elem_of<TableElem>(dropped);
  ASSERT_TRUE(without.summary);
  EXPECT_FALSE(*without.summary);
}

// Every row gives one call and the exact error text with its span. The level 4294967296 is 2 to
// the power 32, one more than an unsigned 32-bit number can hold. In the row with two scopes the
// first is rejected although a valid one follows, so a later duplicate does not hide an earlier
// bad value.
TEST(PdfAccessibilityFunctions, ReportEachArgumentErrorAtItsSpan) {
  const Value cell = accessibility_functions_word();
  struct Row {
    const FunctionRecord& f;
    std::vector<std::pair<const char*, Value>> args;
    const char* expected;
  } rows[] = {
      {pdf_header_cell(), {{"level", Value::integer(0)}, {nullptr, cell}},
       "error: number must be positive @10"},
      {pdf_header_cell(), {{"level", Value::integer(4294967296)}, {nullptr, cell}},
       "error: number too large @10"},
      {pdf_header_cell(), {{"scope", Value::str(Str("rows"))}, {nullptr, cell}},
       "error: expected \"both\", \"column\", or \"row\" @10"},
      {pdf_header_cell(), {{"scope", Value::integer(1)}, {"scope", Value::str(Str("row"))}},
       "error: expected \"both\", \"column\", or \"row\", found integer @10"},
      {pdf_header_cell(), {}, "error: missing argument: cell @100"},
      {pdf_header_cell(), {{nullptr, Value::integer(1)}},
       "error: expected content, found integer @10"},
      {pdf_data_cell(), {{nullptr, cell}, {nullptr, cell}}, "error: unexpected argument @21"},
      {pdf_data_cell(), {{nullptr, cell}, {"level", Value::integer(1)}},
       "error: unexpected argument: level @21"},
      {pdf_table_summary(), {{nullptr, Value::str(Str("x"))}}, "error: expected table @10"},
      {pdf_table_summary(), {{nullptr, accessibility_functions_word()}}, "error: expected table @10"},
      {pdf_table_summary(), {{nullptr, Value::integer(1)}},
       "error: expected content, found integer @10"},
      {pdf_table_summary(), {{"summary", Value::integer(1)}, {nullptr, cell}},
       "error: expected string, found integer @10"},
      {pdf_table_summary(), {}, "error: missing argument: table @100"},
  };
  for (const Row& row : rows) {
    // The call span shows up as @100 in the errors for a missing argument, where no argument
    // exists to point at.
    Args args(kCallSpan, {});
    SpanBits i = 0;
    for (const auto& [name, v] : row.args) {
      // Each argument gets two distinct spans derived from its position, so the expected text
      // shows which one an error used. A value that fails to convert as the first argument reports
      // 10, and an unexpected second argument reports 20 + 1 = 21.
      args.items.push_back(
          Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, v, 10 + i, 20 + i});
      ++i;
    }
    EXPECT_EQ(outcome(call_native(row.f, std::move(args))), row.expected) << row.f.name;
  }
}
