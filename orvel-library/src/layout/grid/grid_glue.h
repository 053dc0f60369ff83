// The definitions behind the element templates of layout/grid/grid.h,
// included only by the two .cpp files that instantiate a family's records
// (layout/grid/grid.cpp, model/table.cpp).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "orvel-library/foundations/alternate_debug.h"
#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/table.h"
#include "orvel-library/text/translations.h"

namespace orvel::library {

namespace grid_detail {

// Index pack over the element's declared fields, from 0 to kFieldCount - 1. The element_detail
// helpers unfold it into steps per field, so members kept outside that declaration, such as a
// cell's is_repeated, must be handled by hand in each method.
template <class E>
using Seq = std::make_index_sequence<element_detail::kFieldCount<E>>;

// F::kTable picks the parser at compile time, and the other branch is discarded for that family.
// Both parsers must yield the same vector type, which is what lets grids and tables share one
// construct.
template <class F>
SourceResult<std::vector<GridChildKind>> take_children(Args& args) {
  if constexpr (F::kTable)
    return take_table_children(args);
  else
    return take_grid_children(args);
}
// Makes the same choice as take_children, but for the items inside a header or footer, which have
// their own variant type.
template <class F>
SourceResult<std::vector<GridItemKind>> take_items(Args& args) {
  if constexpr (F::kTable)
    return take_table_items(args);
  else
    return take_grid_items(args);
}

// The generic text with the internal fields put before the closing brace.
inline std::string with_internal_fields(std::string generic, const std::string& extra) {
  // The next step cuts two characters without looking at them, so the text has to end in " }".
  // Text of another shape stops here instead of losing the end of its last field.
  support::expect(generic.size() >= 2 && generic.ends_with(" }"), "a record's debug text");
  generic.resize(generic.size() - 2);
  return generic + extra + " }";
}

// Keeps an unset field apart from a set one: no value gives "None", and a value is wrapped in
// "Some(...)" even if its own text is "none".
template <class T>
std::string debug_optional(const std::optional<T>& v) {
  return v ? "Some(" + FieldType<T>::debug(*v) + ")" : "None";
}

}  // namespace grid_detail

// ---- Cells ----

template <class F>
SourceResult<Value> CellElem<F>::construct(EngineContext& engine, Args& args) {
  using E = CellElem<F>;
  // The generic constructor reads the declared fields from the arguments. The internal fields are
  // filled in afterwards, so a caller cannot pass them.
  LW_TRY(Value made, element_detail::construct<E>(engine, args, grid_detail::Seq<E>{}));
  // Fresh content: the only reference, so it is changed in place.
  auto& cell = static_cast<E&>(*make_content_unique(made));
  // The kind member is touched only under kTable, so the grid's cell type need not have one.
  if constexpr (F::kTable) cell.kind = SmartCellKind::auto_();
  cell.is_repeated = false;
  return made;
}

// Builds the properties for a set rule on cells. The internal fields are appended after the
// user's, with the same values construct gives them.
template <class F>
SourceResult<Styles> CellElem<F>::set(EngineContext& engine, Args& args) {
  using E = CellElem<F>;
  LW_TRY(Styles out, element_detail::set<E>(engine, args, grid_detail::Seq<E>{}));
  // Every cell under the rule is an ordinary cell again.
  if constexpr (F::kTable)
    out.push_back(make_property(element_record<E>(), kKindField, SmartCellKind::auto_(), args.span));
  // An explicit false is pushed, not left out, so the rule itself carries the value for the cells
  // it covers.
  out.push_back(make_property(element_record<E>(), kIsRepeatedField, false, args.span));
  return out;
}

// Hashes the declared fields first, then the internal ones. This order and the presence marks are
// part of the hash, so changing either changes the hash of existing cells.
template <class F>
void CellElem<F>::hash(const ContentHeader& c, DynHasher& h) {
  using E = CellElem<F>;
  element_detail::hash<E>(c, h, grid_detail::Seq<E>{});
  const E& e = static_cast<const E&>(c);
  if constexpr (F::kTable) {
    h.write_len(e.kind ? 1 : 0);
    if (e.kind) FieldType<SmartCellKind>::hash(h, *e.kind);
  }
  // The mark tells unset from false: an unset field writes length 0 alone, while false writes
  // length 1 and then the byte 0.
  h.write_len(e.is_repeated ? 1 : 0);
  if (e.is_repeated) h.write_u8(*e.is_repeated ? 1 : 0);
}

// Collects the internal fields as text that starts with a comma and splices it into the generic
// text. For an unset flag, a record ending in "x }" becomes "x, is_repeated: None }".
template <class F>
std::string CellElem<F>::debug(const ContentHeader& c) {
  using E = CellElem<F>;
  const E& e = static_cast<const E&>(c);
  std::string extra;
  if constexpr (F::kTable) extra += ", kind: " + grid_detail::debug_optional(e.kind);
  extra += ", is_repeated: " + grid_detail::debug_optional(e.is_repeated);
  return grid_detail::with_internal_fields(
      element_detail::debug<E>(c, grid_detail::Seq<E>{}), extra);
}

// ---- Headers and footers ----

template <class F>
SourceResult<Value> HeaderElem<F>::construct(EngineContext&, Args& args) {
  // The element is built in place and filled argument by argument. An error on the way returns
  // early and the half-built element is released with its Rc.
  auto e = make_rc<HeaderElem<F>>();
  LW_TRY(e->repeat, args.take_named<bool>("repeat"));
  LW_TRY(e->level, take_named_header_level(args));
  // The named arguments are taken before the items, so that repeat and level are already out of
  // the way when the items are read.
  LW_TRY(e->children, grid_detail::take_items<F>(args));
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<HeaderElem<F>>(),
                        kDetachedSpan);
}

// Works like the header's construct but takes no level, since a footer has none to set.
template <class F>
SourceResult<Value> FooterElem<F>::construct(EngineContext&, Args& args) {
  auto e = make_rc<FooterElem<F>>();
  LW_TRY(e->repeat, args.take_named<bool>("repeat"));
  LW_TRY(e->children, grid_detail::take_items<F>(args));
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<FooterElem<F>>(),
                        kDetachedSpan);
}

// ---- Grids and tables ----

template <class F>
std::optional<uint8_t> GridLikeElem<F>::field_id(std::string_view name) {
  // `gutter` only stands for the two gutters: no field answers to it.
  if (name == "gutter") return std::nullopt;
  // Other names go to the generic lookup over the declared fields.
  return element_detail::field_id<GridLikeElem<F>>(name);
}

namespace grid_detail {

// The named settings of a call or set rule, in taking order, the gutter
// shorthand already spread over the two gutters.
struct GridArgs {
  // Each setting stays empty when the caller did not give it. GridLikeElem::set depends on this to
  // tell which properties to push.
  std::optional<TrackSizings> columns, rows, column_gutter, row_gutter;
  std::optional<CelledInset> inset;
  std::optional<CelledAlign> align;
  std::optional<CelledFill> fill;
  std::optional<CelledStroke> stroke;
};

// Shared by construct and set, so both accept the same names and resolve gutters alike. With
// gutter 1 and row-gutter 2 given, column_gutter ends as 1 and row_gutter as 2.
inline SourceResult<GridArgs> take_grid_args(Args& args) {
  GridArgs a;
  LW_TRY(a.columns, take_named_track_sizings(args, "columns"));
  LW_TRY(a.rows, take_named_track_sizings(args, "rows"));
  LW_TRY(auto gutter, take_named_track_sizings(args, "gutter"));
  LW_TRY(a.column_gutter, take_named_track_sizings(args, "column-gutter"));
  LW_TRY(a.row_gutter, take_named_track_sizings(args, "row-gutter"));
  // The specific setting wins over the shorthand. This line must copy gutter, because the next one
  // moves it away.
  if (!a.column_gutter) a.column_gutter = gutter;
  if (!a.row_gutter) a.row_gutter = std::move(gutter);
  LW_TRY(a.inset, take_named_celled_inset(args));
  LW_TRY(a.align, take_named_celled_align(args));
  LW_TRY(a.fill, take_named_celled_fill(args));
  LW_TRY(a.stroke, take_named_celled_stroke(args));
  return a;
}

}  // namespace grid_detail

// Takes the settings first and the children last. Internal members such as grid are left at their
// defaults here; derive_fields is the later step that works on the finished element.
template <class F>
SourceResult<Value> GridLikeElem<F>::construct(EngineContext&, Args& args) {
  LW_TRY(grid_detail::GridArgs a, grid_detail::take_grid_args(args));
  auto e = make_rc<GridLikeElem<F>>();
  e->columns = std::move(a.columns);
  e->rows = std::move(a.rows);
  e->column_gutter = std::move(a.column_gutter);
  e->row_gutter = std::move(a.row_gutter);
  e->inset = std::move(a.inset);
  e->align = std::move(a.align);
  e->fill = std::move(a.fill);
  e->stroke = std::move(a.stroke);
  LW_TRY(e->children, grid_detail::take_children<F>(args));
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<GridLikeElem<F>>(),
                        kDetachedSpan);
}

// Turns the settings into style properties. Children are not read here, so a set rule has no way
// to supply them.
template <class F>
SourceResult<Styles> GridLikeElem<F>::set(EngineContext&, Args& args) {
  LW_TRY(grid_detail::GridArgs a, grid_detail::take_grid_args(args));
  const ElementRecord& rec = element_record<GridLikeElem<F>>();
  Styles out;
  // An unset setting pushes nothing, so the rule stays silent about that field instead of
  // resetting it. The value is moved out, so each setting can be pushed once.
  auto push = [&](uint8_t field, auto& value) {
    if (value) out.push_back(make_property(rec, field, std::move(*value), args.span));
  };
  // The numbers are field ids and must agree with the element's record. They jump from 1 to 3
  // because the gutter shorthand gets no property of its own: take_grid_args has already spread
  // it.
  push(0, a.columns);
  push(1, a.rows);
  push(3, a.column_gutter);
  push(4, a.row_gutter);
  push(5, a.inset);
  push(6, a.align);
  push(7, a.fill);
  push(8, a.stroke);
  return out;
}

template <class F>
const Scope* GridLikeElem<F>::scope() {
  // Built on the first call and kept for the life of the process. The scope is allocated and not
  // freed, so the returned pointer stays valid even during shutdown.
  static const Scope* scope = [] {
    auto* s = new Scope;
    auto def = [&](std::string_view name, const ElementRecord& rec) {
      // The function value holds the record's address, so records must outlive the scope.
      scope_define_value(*s, Str(name), Value::func_element(&rec));
    };
    def("cell", element_record<CellElem<F>>());
    def("hline", element_record<HLineElem<F>>());
    def("vline", element_record<VLineElem<F>>());
    def("header", element_record<HeaderElem<F>>());
    def("footer", element_record<FooterElem<F>>());
    return s;
  }();
  return scope;
}

// Hands the element to the resolver of its family, chosen at compile time. The styles go along, so
// settings that were left unset on the element can still be looked up.
template <class F>
SourceResult<void> GridLikeElem<F>::derive_fields(Value& elem, EngineContext& engine,
                                                  const StyleChain& styles) {
  if constexpr (F::kTable)
    return derive_table_grid(elem, engine, styles);
  else
    return resolve_grid_elem(elem, engine, styles);
}

template <class F>
std::string_view GridLikeElem<F>::local_name(const Lang& lang, const std::optional<Region>& region)
  requires F::kTable
{
  // The constraint removes this method for the grid family, so code can ask whether a family has a
  // local name by testing for the method.
  return translate_cached(lang, region, "table");
}

template <class F>
void GridLikeElem<F>::hash(const ContentHeader& c, DynHasher& h) {
  using E = GridLikeElem<F>;
  element_detail::hash<E>(c, h, grid_detail::Seq<E>{});
  const E& e = static_cast<const E&>(c);
  if constexpr (F::kTable) {
    // The summary is an optional inside an optional, and each layer writes its own mark. Unset
    // gives 0, set to none gives 1 0, and a string gives 1 1 followed by its bytes.
    h.write_len(e.summary ? 1 : 0);
    if (e.summary) {
      h.write_len(*e.summary ? 1 : 0);
      if (*e.summary) {
        h.write_str((**e.summary).view());
        // The end byte cannot occur in UTF-8 text, so it separates the summary from the marks
        // hashed after it.
        h.write_u8(0xFF);
      }
    }
  }
  h.write_len(e.grid ? 1 : 0);
  if (e.grid) hash_cell_grid(h, **e.grid);
}

// Writes the fields by hand, in a fixed order, with the internal ones last. The alternate form in
// debug_grid_like_into should keep the same order, or the two texts will disagree.
template <class F>
std::string GridLikeElem<F>::debug(const ContentHeader& c) {
  using E = GridLikeElem<F>;
  using grid_detail::debug_optional;
  const E& e = static_cast<const E&>(c);
  std::string out(E::info.type_name);
  out += " { columns: " + debug_optional(e.columns);
  out += ", rows: " + debug_optional(e.rows);
  out += ", column_gutter: " + debug_optional(e.column_gutter);
  out += ", row_gutter: " + debug_optional(e.row_gutter);
  out += ", inset: " + debug_optional(e.inset);
  out += ", align: " + debug_optional(e.align);
  out += ", fill: " + debug_optional(e.fill);
  out += ", stroke: " + debug_optional(e.stroke);
  out += ", children: [";
  for (size_t i = 0; i < e.children.size(); ++i) {
    // The separator goes before each child but the first, so an empty list prints as "[]".
    if (i) out += ", ";
    out += FieldType<GridChildKind>::debug(e.children[i]);
  }
  out += "]";
  if constexpr (F::kTable) {
    out += ", summary: ";
    if (!e.summary)
      out += "None";
    else if (!*e.summary)
      out += "Some(None)";
    else
      out += "Some(Some(" + FieldType<Str>::debug(**e.summary) + "))";
  }
  out += ", grid: ";
  // The formatter appends to out itself, so the grid's text lands right after its label. The
  // closing brace can be added only once that call has returned.
  DebugFormatter f(out);
  debug_optional_cell_grid(f, e.grid);
  return out + " }";
}

// ---- Alternate debug forms ----
//
// The one-line texts above laid out over indented lines: the elements'
// records and lists through the debug builders, the contents they hold in
// their own forms, and every other value's one-line text re-laid (it holds
// no text of its own outside quotes, so its brackets are its structure).

namespace grid_detail {

// The one-line text as it is in the plain form; in the alternate form
// every non-empty group on lines of its own, as the builders write it.
void debug_relaid(DebugFormatter& f, std::string_view plain);
// "HLine(...)", "Header(...)", "Item(Cell(...))" around the element's form.
void debug_item_into(DebugFormatter& f, const GridItemKind& v);
void debug_child_into(DebugFormatter& f, const GridChildKind& v);

// The tests compare exact types. An optional or a vector matches none of the first three and would
// fall through to the one-line text, which is why debug_optional_into and the list builder unwrap
// their values before calling this.
template <class T>
void debug_value_into(DebugFormatter& f, const T& v) {
  if constexpr (std::is_same_v<T, ContentValue>)
    debug_value(f, v.v);
  else if constexpr (std::is_same_v<T, GridItemKind>)
    debug_item_into(f, v);
  else if constexpr (std::is_same_v<T, GridChildKind>)
    debug_child_into(f, v);
  else
    debug_relaid(f, FieldType<T>::debug(v));
}

template <class T>
void debug_optional_into(DebugFormatter& f, const std::optional<T>& v) {
  if (!v) return f.write("None");
  // The value is written through the nested formatter g, not f, so that its lines follow the
  // builder's layout.
  DebugBuilder::tuple(f, "Some").item([&](DebugFormatter& g) { debug_value_into(g, *v); }).finish();
}

// The stored fields in declaration order, as the one-line text has them.
template <class E, size_t... I>
void debug_fields_into(DebugBuilder& b, const E& e, std::index_sequence<I...>) {
  using namespace element_detail;
  // The index arrives as a type, not a number, so J is a constant and the tests below can drop
  // code at compile time. The comma fold underneath calls this from left to right, which keeps
  // declaration order.
  [[maybe_unused]] auto one = [&](auto index) {
    constexpr size_t J = decltype(index)::value;
    // External and style-only fields are skipped before member is named, so this compiles for
    // elements that store nothing for them.
    if constexpr (kKindOf<E, J> != FieldKind::External && !kStyleOnly<E, J>) {
      const auto& m = member<E, J>(e);
      // As the member is named: "column_gutter" for `column-gutter`.
      std::string name(desc<E, J>().name);
      std::replace(name.begin(), name.end(), '-', '_');
      b.field(name, [&](DebugFormatter& g) {
        // A variadic field prints as a list even when empty; it has no "None" form.
        if constexpr (kKindOf<E, J> == FieldKind::Variadic) {
          DebugBuilder list = DebugBuilder::list(g);
          for (const auto& item : m) list.item([&](DebugFormatter& h) { debug_value_into(h, item); });
          list.finish();
        } else if constexpr (kOptional<E, J>) {
          debug_optional_into(g, m);
        } else {
          debug_value_into(g, m);
        }
      });
    }
  };
  (one(std::integral_constant<size_t, I>{}), ...);
}

// Lines, headers and footers: their stored fields.
template <class E>
void debug_record_into(DebugFormatter& f, const ContentHeader& c) {
  // The cast below trusts that c really is an E. This holds because each function is registered
  // under its own element's type name.
  DebugBuilder b = DebugBuilder::record(f, E::info.type_name);
  debug_fields_into(b, static_cast<const E&>(c), Seq<E>{});
  b.finish();
}

template <class F>
void debug_cell_into(DebugFormatter& f, const ContentHeader& c) {
  using E = CellElem<F>;
  const E& e = static_cast<const E&>(c);
  DebugBuilder b = DebugBuilder::record(f, E::info.type_name);
  // Declared fields come first and internal ones after, as in CellElem::debug.
  debug_fields_into(b, e, Seq<E>{});
  if constexpr (F::kTable) b.field("kind", [&](DebugFormatter& g) { debug_optional_into(g, e.kind); });
  b.field("is_repeated", [&](DebugFormatter& g) { debug_optional_into(g, e.is_repeated); });
  b.finish();
}

template <class F>
void debug_grid_like_into(DebugFormatter& f, const ContentHeader& c) {
  using E = GridLikeElem<F>;
  const E& e = static_cast<const E&>(c);
  DebugBuilder b = DebugBuilder::record(f, E::info.type_name);
  debug_fields_into(b, e, Seq<E>{});
  if constexpr (F::kTable)
    b.field("summary", [&](DebugFormatter& g) {
      // The outer layer is unwrapped here and the inner one by debug_optional_into, so a summary
      // set to none prints as Some around None and an unset one as plain None.
      if (!e.summary) return g.write("None");
      DebugBuilder::tuple(g, "Some")
          .item([&](DebugFormatter& h) { debug_optional_into(h, *e.summary); })
          .finish();
    });
  b.field("grid", [&](DebugFormatter& g) { debug_optional_cell_grid(g, e.grid); });
  b.finish();
}

// Registers the alternate forms of the family's six elements.
template <class F>
bool register_alternate_debug_forms() {
  // The type name is the lookup key, so each name must be paired with the function instantiated
  // for that same element.
  register_alternate_debug(GridLikeElem<F>::info.type_name, &debug_grid_like_into<F>);
  register_alternate_debug(CellElem<F>::info.type_name, &debug_cell_into<F>);
  register_alternate_debug(HLineElem<F>::info.type_name, &debug_record_into<HLineElem<F>>);
  register_alternate_debug(VLineElem<F>::info.type_name, &debug_record_into<VLineElem<F>>);
  register_alternate_debug(HeaderElem<F>::info.type_name, &debug_record_into<HeaderElem<F>>);
  register_alternate_debug(FooterElem<F>::info.type_name, &debug_record_into<FooterElem<F>>);
  // The result carries no news; it lets a namespace-scope constant be initialised by this call,
  // which makes it run at load time.
  return true;
}

}  // namespace grid_detail

}  // namespace orvel::library
