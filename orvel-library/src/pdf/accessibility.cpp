/*
 * Defines three native functions that return a changed copy of their input: a table with a
 * summary, a cell marked as a header and a cell marked as data. Each call takes its named
 * arguments, if it has some, then the content, copies the element out of it, sets a field and
 * passes the copy through fresh_content. The input element is left as it was, and the result no
 * longer carries its label, location or cached hash.
 */
#include "orvel-library/pdf/accessibility.h"

#include "orvel-library/foundations/assert.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/model/table.h"

namespace orvel::library {

namespace {

constexpr std::string_view kCellDocs =
    "The table cell.\n\nThis can be content or a call to `table.cell`.";

struct ScopeText {
  HeaderScope scope;
  std::string_view name;
  std::string_view docs;
};

// One table drives both the cast and its description, so a scope added here is accepted and
// documented at once. It must not be empty, as header_scope_cast_info starts from the first entry.
constexpr ScopeText kScopes[] = {
    {HeaderScope::Both, "both", "The header cell refers to both the row and the column."},
    {HeaderScope::Column, "column", "The header cell refers to the column."},
    {HeaderScope::Row, "row", "The header cell refers to the row."},
};

CastInfo header_scope_cast_info() {
  CastInfo info = CastInfo::value(Value::str(Str(kScopes[0].name)), kScopes[0].docs);
  for (size_t i = 1; i < std::size(kScopes); ++i)
    info = std::move(info) + CastInfo::value(Value::str(Str(kScopes[i].name)), kScopes[i].docs);
  return info;
}

}  // namespace

// The specialization has to stand before HeaderCell, whose call() uses the cast through
// take_named<HeaderScope>.
template <>
struct Cast<HeaderScope> {
  static HintedResult<HeaderScope> cast(Value v) {
    // A string that matches no name falls through to the same error as a value of another kind.
    if (v.is(ValueKind::Str))
      for (const ScopeText& s : kScopes)
        if (v.as_str().view() == s.name) return s.scope;
    return support::err(cast_mismatch_error(describe(), v));
  }
  static CastInfo describe() { return header_scope_cast_info(); }
};

namespace {

// Drops what made the input an element of the document (label, location,
// lifecycle, cached hash): the result is new content.
template <class E>
Value fresh_content(E elem) {
  // A reference to the base part of elem, not a copy, so the resets act on the element that is
  // returned.
  ContentHeader& header = elem;
  header.label.reset();
  header.location.reset();
  header.lifecycle = {};
  header.hash.clear();
  return make_content(std::move(elem));
}

// The first positional argument as content, with its span.
SourceResult<Spanned<Value>> take_content(Args& args, std::string_view name) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error(name));
  auto content = Cast<ContentValue>::cast(std::move(taken->value));
  if (!content) return support::err(hinted_error_at(taken->span, std::move(content).error()));
  // The span is that of the argument, which lets the caller report a wrong element kind at the
  // place where it was written.
  return Spanned<Value>{std::move(content->v), taken->span};
}

// A table cell as given (all its fields), or other content as the body of a
// new cell.
SourceResult<TableCell> take_cell(Args& args) {
  LW_TRY(Spanned<Value> content, take_content(args, "cell"));
  ContentRef c = content.value.as_content();
  // The whole cell is copied, so fields such as its body and its old kind come along; the callers
  // then replace the kind. Wrapping the cell as a body instead would nest one cell in another and
  // lose those settings.
  if (c.elem == &element_record<TableCell>())
    return copy_cell_elem(static_cast<const TableCell&>(*c.header));
  TableCell cell;
  cell.body = ContentValue{std::move(content.value)};
  return cell;
}

struct TableSummary {
  static constexpr NativeInfo info{
      .name = "table-summary",
      .title = "Table Summary",
      .docs = "A summary of the purpose and structure of a complex table.\n\nThis will be "
              "available for Assistive Technology (AT), such as screen readers.\n\nCalling this "
              "function requires enabling the `a11y-extras` feature flag.",
      .qualified_name = "table-summary",
      .source_file = "pdf/accessibility"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    // This describes the parameters, while call() takes them from args by itself; names and
    // defaults have to be kept in step by hand.
    return std::tuple{Named<Str>{"summary", ""},
                      Listed{"table", "The table.", [] { return CastInfo::of(ValueKind::Content); },
                             true}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(std::optional<Str> summary, args_named_str(args, "summary"));
    LW_TRY(Spanned<Value> content, take_content(args, "table"));
    ContentRef c = content.value.as_content();
    // The content must itself be a table element. A table wrapped in other content, such as a
    // figure, is refused.
    if (c.elem != &element_record<TableElem>())
      return support::err(error_at(content.span, Str("expected table")));
    // Works on a copy, since the content passed in may be shared with other holders.
    TableElem table = copy_table_elem(static_cast<const TableElem&>(*c.header));
    // Without a summary here, one the table already carried is dropped.
    table.summary = std::optional<Str>(std::move(summary));
    return fresh_content(std::move(table));
  }
};

struct HeaderCell {
  static constexpr NativeInfo info{
      .name = "header-cell",
      .title = "Header Cell",
      .docs = "Explicitly defines a cell as a header cell.\n\nCalling this function requires "
              "enabling the `a11y-extras` feature flag.",
      .qualified_name = "header-cell",
      .source_file = "pdf/accessibility"};
  static constexpr bool kReadsArgs = true;
  // The defaults stated here, level 1 and scope "column", are repeated in call(), which applies
  // them when an argument is absent.
  static auto params() {
    return std::tuple{
        NamedOr<HeaderLevel>{"level", "The nesting level of this header cell.",
                             [] { return Value::integer(1); }},
        NamedOr<HeaderScope>{"scope", "What track of the table this header cell applies to.",
                             [] { return Value::str(Str("column")); }},
        Listed{"cell", kCellDocs, [] { return CastInfo::of(ValueKind::Content); }, true}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(std::optional<HeaderLevel> level, take_named_header_level(args));
    // Every "scope" is checked as it is taken: the first bad one fails.
    LW_TRY(std::optional<HeaderScope> scope, args.take_named<HeaderScope>("scope"));
    // Taken after the named arguments, so a bad level or scope is reported before a missing cell.
    LW_TRY(TableCell cell, take_cell(args));
    // Replaces a kind the cell already had. With level 2 and no scope the result is a header of
    // level 2 for its column. As the field is now set, table_cell_kind_in returns it without
    // looking at the styles.
    cell.kind = SmartCellKind::of(CellKind::header(level ? level->v : 1,
                                                   scope.value_or(HeaderScope::Column)));
    return fresh_content(std::move(cell));
  }
};

struct DataCell {
  static constexpr NativeInfo info{
      .name = "data-cell",
      .title = "Data Cell",
      .docs = "Explicitly defines this cell as a data cell.\n\nCalling this function requires "
              "enabling the `a11y-extras` feature flag.",
      .qualified_name = "data-cell",
      .source_file = "pdf/accessibility"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"cell", kCellDocs, [] { return CastInfo::of(ValueKind::Content); }, true}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, Args& args) {
    LW_TRY(TableCell cell, take_cell(args));
    // Data is set explicitly instead of clearing the field: an unset kind would let a style
    // decide, and a cell that was a header before would not surely become a data cell.
    cell.kind = SmartCellKind::of(CellKind::data());
    return fresh_content(std::move(cell));
  }
};

}  // namespace

// The structs above are local to this source file, so other code reaches the three functions
// through these records.
const FunctionRecord& pdf_table_summary() { return native_record<TableSummary>(); }
const FunctionRecord& pdf_header_cell() { return native_record<HeaderCell>(); }
const FunctionRecord& pdf_data_cell() { return native_record<DataCell>(); }

}  // namespace orvel::library
