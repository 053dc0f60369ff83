/*
 * Sorts the positional arguments of grids and tables into headers, footers, lines and cells, and
 * gives these children equality, hash and debug text. take_positional_children turns unnamed
 * arguments into content and hands them to a classifier: child_from_content, which admits headers
 * and footers, or item_from_content, which refuses them. Both classifiers are templates over a
 * family, so grid and table share the rules and differ in the names and records involved. An
 * element's type is told by the address of its record.
 */
#include <limits>
#include <string>

#include "grid_glue.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"

namespace orvel::library {

namespace {

const char* item_name(GridItemTag t) {
  switch (t) {
    case GridItemTag::HLine:
      return "HLine";
    case GridItemTag::VLine:
      return "VLine";
    case GridItemTag::Cell:
      return "Cell";
  }
  return "Cell";
}

std::string content_debug(const Value& content) {
  return FieldType<ContentValue>::debug(ContentValue{content});
}

// What a header or footer of either family may not hold, with its message.
std::optional<const char*> nested_refusal(const ElementRecord* rec) {
  // Comparing addresses works as long as element_record returns the same object for a type on each
  // call. Both families are tested, so a table header inside a grid header is refused too.
  if (rec == &element_record<GridHeader>())
    return "cannot place a grid header within another header or footer";
  if (rec == &element_record<TableHeader>())
    return "cannot place a table header within another header or footer";
  if (rec == &element_record<GridFooter>())
    return "cannot place a grid footer within another footer or header";
  if (rec == &element_record<TableFooter>())
    return "cannot place a table footer within another footer or header";
  return std::nullopt;
}

// The other family's cell or line among this family's children.
template <class F>
std::optional<HintedMessage> cross_use_refusal(const ElementRecord* rec) {
  using O = typename F::Other;
  // With table as own name and grid as the other, a stray cell gives "cannot use grid.cell as a
  // table cell" and the hint to use table.cell. The second parameter exists because hline and
  // vline are both called a line in the message.
  auto refuse = [](std::string_view what, std::string_view as) {
    std::string other(O::kName);
    std::string own(F::kName);
    return hinted(Str("cannot use `" + other + "." + std::string(what) + "` as a " + own + " " +
                      std::string(as)),
                  Str("use `" + own + "." + std::string(what) + "` instead"));
  };
  if (rec == &element_record<CellElem<O>>()) return refuse("cell", "cell");
  if (rec == &element_record<HLineElem<O>>()) return refuse("hline", "line");
  if (rec == &element_record<VLineElem<O>>()) return refuse("vline", "line");
  return std::nullopt;
}

template <class F>
HintedResult<GridItemKind> item_from_content(Value content) {
  const ElementRecord* rec = content.as_content().elem;
  // Refusals come first, because content that matches no record below is wrapped as a cell; a
  // header would otherwise end up as a cell's body.
  if (auto message = nested_refusal(rec)) return support::err(hinted(Str(*message)));
  if (auto refusal = cross_use_refusal<F>(rec)) return support::err(std::move(*refusal));
  if (rec == &element_record<HLineElem<F>>()) return GridItemKind{GridItemTag::HLine, std::move(content)};
  if (rec == &element_record<VLineElem<F>>()) return GridItemKind{GridItemTag::VLine, std::move(content)};
  if (rec == &element_record<CellElem<F>>()) return GridItemKind{GridItemTag::Cell, std::move(content)};
  // Plain content becomes the body of a cell placed automatically; the
  // cell points where the content stood.
  SpanBits span = content.span();
  CellElem<F> cell;
  cell.body = ContentValue{std::move(content)};
  // The new cell gets the span read before content was moved into its body.
  Value wrapped = make_content(std::move(cell));
  wrapped.set_span(span);
  return GridItemKind{GridItemTag::Cell, std::move(wrapped)};
}

template <class F>
HintedResult<GridChildKind> child_from_content(Value content) {
  using O = typename F::Other;
  const ElementRecord* rec = content.as_content().elem;
  std::string own(F::kName);
  std::string other(O::kName);
  // The other family's header and footer are caught here with a fitting hint; passed on to
  // item_from_content, they would get the message about nesting instead.
  if (rec == &element_record<HeaderElem<O>>())
    return support::err(hinted(Str("cannot use `" + other + ".header` as a " + own + " header"),
                               Str("use `" + own + ".header` instead")));
  if (rec == &element_record<FooterElem<O>>())
    return support::err(hinted(Str("cannot use `" + other + ".footer` as a " + own + " footer"),
                               Str("use `" + own + ".footer` instead")));
  // The item tag is a filler for headers and footers: hash, eq and debug read it for Item alone.
  if (rec == &element_record<HeaderElem<F>>())
    return GridChildKind{GridChildTag::Header, GridItemTag::Cell, std::move(content)};
  if (rec == &element_record<FooterElem<F>>())
    return GridChildKind{GridChildTag::Footer, GridItemTag::Cell, std::move(content)};
  // The header and footer records of both families have been handled by now, so nested_refusal
  // finds nothing on this path.
  LW_TRY(GridItemKind item, item_from_content<F>(std::move(content)));
  return GridChildKind{GridChildTag::Item, item.kind, std::move(item.content)};
}

// Every positional argument as content and then by `classify`, every
// failure reported in argument order; named arguments stay in the list.
template <class T, class Classify>
SourceResult<std::vector<T>> take_positional_children(Args& args, Classify&& classify) {
  std::vector<T> out;
  if (args.items.empty()) return out;
  DiagList errors;
  ArgItems kept;
  std::vector<Arg> taken;
  for (Arg& a : args.items) (a.name ? kept.push_back(std::move(a)) : taken.push_back(std::move(a)));
  // From here on the positional arguments are gone from args, even if a conversion below fails.
  args.items = std::move(kept);
  out.reserve(taken.size());
  for (Arg& a : taken) {
    auto content = value_to_content(std::move(a.value));
    // A failed conversion to content and a failed classification end in the same result type, so
    // both are reported at the argument's span below.
    HintedResult<T> child = content ? classify(std::move(*content))
                                    : HintedResult<T>(support::err(std::move(content).error()));
    if (child) {
      out.push_back(std::move(*child));
      continue;
    }
    for (const Diagnostic& d : hinted_error_at(a.value_span, std::move(child).error()))
      errors.push_back(d);
  }
  // One failure discards the children that succeeded; the loop ran on to gather the remaining
  // errors.
  if (!errors.empty()) return support::err(std::move(errors));
  return out;
}

}  // namespace

// ---- Children as field values ----

void FieldType<GridItemKind>::hash(DynHasher& h, const GridItemKind& v) {
  h.write_u64(static_cast<uint64_t>(v.kind));
  hash_content_dyn(h, v.content.as_content());
}

bool FieldType<GridItemKind>::eq(const GridItemKind& a, const GridItemKind& b) {
  // Comparing the records first means content_equal sees just pairs of the same element type.
  return a.kind == b.kind && a.content.as_content().elem == b.content.as_content().elem &&
         content_equal(a.content.as_content(), b.content.as_content());
}

std::string FieldType<GridItemKind>::debug(const GridItemKind& v) {
  return std::string(item_name(v.kind)) + "(" + content_debug(v.content) + ")";
}

void FieldType<GridChildKind>::hash(DynHasher& h, const GridChildKind& v) {
  h.write_u64(static_cast<uint64_t>(v.kind));
  // Follows the same rule as eq, where item counts for Item alone, so that equal children hash
  // alike.
  if (v.kind == GridChildTag::Item) h.write_u64(static_cast<uint64_t>(v.item));
  hash_content_dyn(h, v.content.as_content());
}

bool FieldType<GridChildKind>::eq(const GridChildKind& a, const GridChildKind& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == GridChildTag::Item && a.item != b.item) return false;
  return a.content.as_content().elem == b.content.as_content().elem &&
         content_equal(a.content.as_content(), b.content.as_content());
}

std::string FieldType<GridChildKind>::debug(const GridChildKind& v) {
  switch (v.kind) {
    case GridChildTag::Header:
      return "Header(" + content_debug(v.content) + ")";
    case GridChildTag::Footer:
      return "Footer(" + content_debug(v.content) + ")";
    case GridChildTag::Item:
      // Items go on to the return after the switch, which prints both layers, as in
      // Item(HLine(...)).
      break;
  }
  return "Item(" + std::string(item_name(v.item)) + "(" + content_debug(v.content) + "))";
}

namespace grid_detail {

// Writes into the given formatter, where FieldType<GridItemKind>::debug builds a separate string,
// so the content is printed as part of the surrounding output.
void debug_item_into(DebugFormatter& f, const GridItemKind& v) {
  DebugBuilder::tuple(f, item_name(v.kind))
      .item([&](DebugFormatter& g) { debug_value(g, v.content); })
      .finish();
}

void debug_child_into(DebugFormatter& f, const GridChildKind& v) {
  switch (v.kind) {
    case GridChildTag::Header:
    case GridChildTag::Footer:
      DebugBuilder::tuple(f, v.kind == GridChildTag::Header ? "Header" : "Footer")
          .item([&](DebugFormatter& g) { debug_value(g, v.content); })
          .finish();
      return;
    case GridChildTag::Item:
      break;
  }
  // The item tag and content are put together as a GridItemKind again, so that debug_item_into can
  // print the inner layer.
  DebugBuilder::tuple(f, "Item")
      .item([&](DebugFormatter& g) { debug_item_into(g, GridItemKind{v.item, v.content}); })
      .finish();
}

}  // namespace grid_detail

// ---- Header levels ----

HintedResult<HeaderLevel> Cast<HeaderLevel>::cast(Value v) {
  if (!v.is(ValueKind::Int)) return support::err(cast_mismatch_error(describe(), v));
  int64_t n = v.as_int();
  // Both bounds are tested on the 64-bit number before it is narrowed: 0 fails here, 4294967295
  // passes, and 4294967296 fails on the next test instead of wrapping to 0.
  if (n <= 0) return support::err(hinted(Str("number must be positive")));
  if (n > int64_t{std::numeric_limits<uint32_t>::max()})
    return support::err(hinted(Str("number too large")));
  return HeaderLevel{static_cast<uint32_t>(n)};
}

SourceResult<std::optional<HeaderLevel>> take_named_header_level(Args& args) {
  return args.take_named<HeaderLevel>("level");
}

// ---- Children casts ----

HintedResult<GridItemKind> grid_item_from_content(Value content) {
  return item_from_content<GridFamily>(std::move(content));
}
HintedResult<TableItemKind> table_item_from_content(Value content) {
  return item_from_content<TableFamily>(std::move(content));
}

SourceResult<std::vector<GridChildKind>> take_grid_children(Args& args) {
  return take_positional_children<GridChildKind>(args, child_from_content<GridFamily>);
}
SourceResult<std::vector<TableChildKind>> take_table_children(Args& args) {
  return take_positional_children<TableChildKind>(args, child_from_content<TableFamily>);
}
// Goes to item_from_content directly, so a header or footer of either family is refused here,
// unlike in take_grid_children.
SourceResult<std::vector<GridItemKind>> take_grid_items(Args& args) {
  return take_positional_children<GridItemKind>(args, item_from_content<GridFamily>);
}
SourceResult<std::vector<TableItemKind>> take_table_items(Args& args) {
  return take_positional_children<TableItemKind>(args, item_from_content<TableFamily>);
}

}  // namespace orvel::library
