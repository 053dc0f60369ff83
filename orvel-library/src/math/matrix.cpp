/*
 * Builds vectors, case distinctions and matrices from call arguments, and gives matrix rows their
 * conversion, hashing, comparison and debug text. Vectors and cases share construct_column, which
 * takes each positional argument as one child. Matrices take their named arguments through
 * take_mat_settings, used by both the constructor and the set rule, and their cells through
 * take_mat_rows, which always returns rows of equal length. Errors in an argument's type are
 * reported at that argument, and a matrix with too many cells at the whole call.
 */
#include "orvel-library/math/matrix.h"

#include <algorithm>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/layout/grid/grid_resolver.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/attach.h"

namespace orvel::library {

template const ElementRecord& element_record<math::VecElem>();
template const ElementRecord& element_record<math::CasesElem>();
template const ElementRecord& element_record<math::MatElem>();

Value FieldType<math::MatRow>::to_value(const math::MatRow& row) {
  EcoVec<Value> items;
  items.reserve(row.cells.size());
  for (const ContentValue& c : row.cells) items.push_back(c.v);
  return Value::array(std::move(items));
}

void FieldType<math::MatRow>::hash(DynHasher& h, const math::MatRow& row) {
  // The length goes in first, so that rows of different lengths stay distinct even when their
  // cells are followed by more hashed data.
  h.write_len(row.cells.size());
  for (const ContentValue& c : row.cells) FieldType<ContentValue>::hash(h, c);
}

bool FieldType<math::MatRow>::eq(const math::MatRow& a, const math::MatRow& b) {
  // With both ends given, std::equal returns false for rows of different lengths instead of
  // reading past the shorter one.
  return std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(), b.cells.end(),
                    [](const ContentValue& x, const ContentValue& y) {
                      return FieldType<ContentValue>::eq(x, y);
                    });
}

std::string FieldType<math::MatRow>::debug(const math::MatRow& row) {
  std::string out = "[";
  for (size_t i = 0; i < row.cells.size(); ++i) {
    if (i) out += ", ";
    out += FieldType<ContentValue>::debug(row.cells[i]);
  }
  return out + "]";
}

}  // namespace orvel::library

namespace orvel::library::math {

namespace {

// The ids under which matrix fields are stored as properties. MatElem::field_id and MatElem::set
// both rely on them, and 3 is not used here.
constexpr uint8_t kMatDelim = 0, kMatAlign = 1, kMatAugment = 2, kMatRowGap = 4,
                  kMatColumnGap = 5, kMatRows = 6;

// The named arguments of a matrix, with `gap` already spread over the two
// gaps it stands for.
struct MatSettings {
  std::optional<DelimiterPair> delim;
  std::optional<HorizontalAlignment> align;
  // Two levels: the outer one tells whether the argument was given, the inner one holds its value,
  // which may itself be empty.
  std::optional<std::optional<Augment>> augment;
  std::optional<Rel> row_gap;
  std::optional<Rel> column_gap;
};

SourceResult<MatSettings> take_mat_settings(Args& args) {
  MatSettings s;
  LW_TRY(s.delim, take_named_delim(args));
  LW_TRY(s.align, take_named_align(args));
  LW_TRY(s.augment, take_named_augment(args));
  LW_TRY(auto gap, args.take_named<Rel>("gap"));
  LW_TRY(s.row_gap, args.take_named<Rel>("row-gap"));
  LW_TRY(s.column_gap, args.take_named<Rel>("column-gap"));
  // The specific gap wins and the general one only fills what is missing: gap 1em with row-gap 2em
  // gives 2em between rows and 1em between columns.
  if (!s.row_gap) s.row_gap = gap;
  if (!s.column_gap) s.column_gap = gap;
  return s;
}

std::vector<ContentValue> display_cells(const EcoVec<Value>& items, size_t width) {
  std::vector<ContentValue> cells;
  cells.reserve(width);
  for (const Value& item : items) cells.push_back({value_display(item)});
  // Short rows are filled with empty cells, so 2 items at width 3 get one more. The width must be
  // at least the item count, as a smaller one would cut items off; take_mat_rows passes the widest
  // length.
  cells.resize(width, ContentValue{empty_content()});
  return cells;
}

// The rows of the positional arguments, padded to the widest. The padded
// grid is sized before any cell is made, so that a few huge arguments
// cannot ask for rows x width cells beyond the grid cap.
SourceResult<std::vector<MatRow>> take_mat_rows(Args& args) {
  std::vector<ValueWithSpan> given = args_take_all_positional(args);
  auto too_many = [&] { return error_at(args.span, Str("matrix has too many cells")); };
  std::vector<MatRow> rows;
  bool any_array = std::any_of(given.begin(), given.end(),
                               [](const ValueWithSpan& g) { return g.value.is(ValueKind::Array); });
  if (!any_array) {
    // Without an array the arguments form a single row, so their count alone is held against the
    // cap. No arguments give one row without cells.
    if (given.size() > kMaxGridPositions) return support::err(too_many());
    MatRow row;
    row.cells.reserve(given.size());
    for (ValueWithSpan& g : given) row.cells.push_back({value_display(std::move(g.value))});
    rows.push_back(std::move(row));
    return rows;
  }
  size_t width = 0;
  for (const ValueWithSpan& g : given) {
    // A single array turns every argument into a row, so a plain value among them is an error at
    // its own span: (1, 2), 3 fails at the 3.
    if (!g.value.is(ValueKind::Array))
      return support::err(
          hinted_error_at(g.span, cast_mismatch_error(CastInfo::of(ValueKind::Array), g.value)));
    width = std::max(width, g.value.as_array().size());
  }
  // Divided rather than multiplied, so the product never wraps.
  if (width > kMaxGridPositions / given.size()) return support::err(too_many());
  rows.reserve(given.size());
  for (const ValueWithSpan& g : given) rows.push_back({display_cells(g.value.as_array(), width)});
  return rows;
}

// The shared end of the vector and cases constructors: e arrives with its own named arguments
// filled in, and gets the gap and the children here.
template <class E>
SourceResult<Value> construct_column(Args& args, E e) {
  LW_TRY(e.gap, args.take_named<Rel>("gap"));
  LW_TRY(e.children, take_all_positional_content(args));
  return make_content(std::move(e));
}

}  // namespace

// Matrix cells go through value_display, but here each argument must cast to content. The first
// one that doesn't ends the call with an error at its span.
SourceResult<std::vector<ContentValue>> take_all_positional_content(Args& args) {
  std::vector<ValueWithSpan> given = args_take_all_positional(args);
  std::vector<ContentValue> out;
  out.reserve(given.size());
  for (ValueWithSpan& g : given) {
    auto cast = Cast<ContentValue>::cast(std::move(g.value));
    if (!cast) return support::err(hinted_error_at(g.span, std::move(cast).error()));
    out.push_back(std::move(*cast));
  }
  return out;
}

SourceResult<Value> VecElem::construct(EngineContext&, Args& args) {
  VecElem e;
  LW_TRY(e.delim, take_named_delim(args));
  LW_TRY(e.align, take_named_align(args));
  return construct_column(args, std::move(e));
}

SourceResult<Value> CasesElem::construct(EngineContext&, Args& args) {
  CasesElem e;
  LW_TRY(e.delim, take_named_delim(args));
  LW_TRY(e.reverse, args.take_named<bool>("reverse"));
  return construct_column(args, std::move(e));
}

// There is no id for "gap", because take_mat_settings has already spread it over the row and
// column gaps. Unknown names give nullopt.
std::optional<uint8_t> MatElem::field_id(std::string_view name) {
  if (name == "delim") return kMatDelim;
  if (name == "align") return kMatAlign;
  if (name == "augment") return kMatAugment;
  if (name == "row-gap") return kMatRowGap;
  if (name == "column-gap") return kMatColumnGap;
  if (name == "rows") return kMatRows;
  return std::nullopt;
}

SourceResult<Value> MatElem::construct(EngineContext&, Args& args) {
  LW_TRY(MatSettings s, take_mat_settings(args));
  MatElem e;
  e.delim = s.delim;
  e.align = s.align;
  e.augment = std::move(s.augment);
  e.row_gap = s.row_gap;
  e.column_gap = s.column_gap;
  LW_TRY(e.rows, take_mat_rows(args));
  return make_content(std::move(e));
}

// Only the settings that were given become properties, so the others are left to the styles around
// them. Rows are not settable this way.
SourceResult<Styles> MatElem::set(EngineContext&, Args& args) {
  LW_TRY(MatSettings s, take_mat_settings(args));
  const ElementRecord& rec = element_record<MatElem>();
  Styles out;
  if (s.delim) out.push_back(make_property(rec, kMatDelim, *s.delim, args.span));
  if (s.align) out.push_back(make_property(rec, kMatAlign, *s.align, args.span));
  // Only the outer level is unwrapped: an augment given as empty is still written, which differs
  // from not giving one at all.
  if (s.augment) out.push_back(make_property(rec, kMatAugment, std::move(*s.augment), args.span));
  if (s.row_gap) out.push_back(make_property(rec, kMatRowGap, *s.row_gap, args.span));
  if (s.column_gap) out.push_back(make_property(rec, kMatColumnGap, *s.column_gap, args.span));
  return out;
}

}  // namespace orvel::library::math
