// The two families' side of the resolver: reading a grid's or table's
// children into the resolver's neutral form, finishing cells (the grid's
// per-cell settings combined with the cell's own and its set rules, strokes
// made absolute, breakability decided, the results written back into the
// cell element) and storing the finished grid in the element.
#include <algorithm>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/layout/grid/cell_grid.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/grid/grid_resolver.h"
#include "orvel-library/model/table.h"
#include "orvel-library/text/text_dir.h"

namespace orvel::library {

namespace {

// An absent list becomes an empty one, so later code has only the empty case to handle.
std::vector<Sizing> sizes_of(const std::optional<TrackSizings>& t) {
  if (!t) return {};
  return std::vector<Sizing>(t->begin(), t->end());
}

// Track k of a list: the k-th size, the last one past the list.
bool is_auto_at(const std::vector<Sizing>& sizes, uint64_t k, bool empty_is_auto) {
  // This test has to come first: for an empty list `size() - 1` would wrap around and index out of
  // bounds. The caller picks the answer, since missing rows count as auto but missing gutters do
  // not. With sizes {auto, 2cm}, k = 5 is clamped to 1 and gives 2cm, so not auto.
  if (sizes.empty()) return empty_is_auto;
  return sizes[std::min<uint64_t>(k, sizes.size() - 1)].kind == Sizing::Kind::Auto;
}

// Works axis by axis, the cell's axis winning: a grid of center + top with a cell of right gives
// right + top. At least one of the two must have an axis, because the last return reads `v`
// unchecked.
Alignment combine_alignment(const Alignment& grid, const Alignment& cell) {
  auto h = cell.x() ? cell.x() : grid.x();
  auto v = cell.y() ? cell.y() : grid.y();
  if (h && v) return Alignment::both(*h, *v);
  if (h) return Alignment::horizontal(*h);
  return Alignment::vertical(*v);
}

// Holds the grid-wide settings, read once, and applies them to one cell at a time as the resolver
// asks. The engine and the style chain are kept by reference, so a finisher must not outlive the
// call that made it.
template <class F>
class FamilyFinisher final : public CellFinisher {
  using CellE = CellElem<F>;

 public:
  FamilyFinisher(const GridLikeElem<F>& elem, EngineContext& engine, const StyleChain& chain)
      : engine_(engine), chain_(chain) {
    rows_ = sizes_of(*field_get_or_style<&GridLikeElem<F>::rows>(elem, chain));
    row_gutter_ = sizes_of(*field_get_or_style<&GridLikeElem<F>::row_gutter>(elem, chain));
    fill_ = *field_get_or_style<&GridLikeElem<F>::fill>(elem, chain);
    align_ = *field_get_or_style<&GridLikeElem<F>::align>(elem, chain);
    inset_ = *field_get_or_style<&GridLikeElem<F>::inset>(elem, chain);
    // The grid's strokes are made absolute here, ahead of the cells, so finish_cell can fold them
    // with a cell's own resolved sides.
    stroke_ = resolve_celled_strokes(*field_get_or_style<&GridLikeElem<F>::stroke>(elem, chain), chain);
  }

  // Picks the grid's settings for position (x, y), lays the cell's own over them, then puts the
  // outcome both in the returned Cell and in the element that becomes its body. The two must
  // agree, so a new setting needs both writes.
  SourceResult<Cell> finish_cell(Value content, uint64_t x, uint64_t y, uint64_t rowspan,
                                 CellContext context) override {
    bool default_breakable = breakable_default(y, rowspan);
    // These four can depend on the position and can fail. They run before the element is touched,
    // so a failure leaves no half-written cell.
    LW_TRY(OptionalPaint grid_fill, resolve_celled(fill_, engine_, chain_, x, y));
    LW_TRY(SmartAlignment grid_align, resolve_celled(align_, engine_, chain_, x, y));
    LW_TRY(SidesRel grid_inset, resolve_celled(inset_, engine_, chain_, x, y));
    LW_TRY(ResolvedStrokeSides grid_stroke, resolve_celled(stroke_, engine_, chain_, x, y));

    // The content may be shared with other holders, so it is made unique before it is written
    // through `cell`. The cast relies on the value being a cell of this family.
    CellE& cell = static_cast<CellE&>(*make_content_unique(content));
    // The stored hash is dropped because the fields change below and it would describe the old
    // ones.
    cell.ContentHeader::hash.clear();
    // All of the cell's own settings are read before the first write. The writes replace the same
    // fields with resolved values, so a later read would take those for the cell's own.
    auto breakable = *field_get_or_style<&CellE::breakable>(cell, chain_);
    auto own_fill = *field_get_or_style<&CellE::fill>(cell, chain_);
    ResolvedStrokeSides own_stroke =
        resolve_stroke_sides(*field_get_or_style<&CellE::stroke>(cell, chain_), chain_);
    SmartAlignment own_align = *field_get_or_style<&CellE::align>(cell, chain_);
    CellInset own_inset = *field_get_or_style<&CellE::inset>(cell, chain_);

    Cell out;
    // A custom fill of none counts as set, so a cell can remove the grid's fill. Only auto falls
    // back to the grid.
    out.fill = own_fill.custom ? *own_fill.custom : grid_fill;

    // Side by side: the cell's own side over the grid's.
    auto side = [](ResolvedStrokeSide& own, ResolvedStrokeSide& grid, ResolvedStroke& result, bool& overridden) {
      // Must be computed before `own` is moved from on the next line. A side set to none does not
      // count as overriding, though it still removes the grid's stroke in the fold.
      overridden = own && *own;
      ResolvedStrokeSide folded = fold_resolved_stroke_side(std::move(own), std::move(grid));
      // A side that neither the cell nor the grid sets ends as an empty stroke.
      result = folded ? std::move(*folded) : ResolvedStroke();
    };
    side(own_stroke.left, grid_stroke.left, out.stroke.left, out.stroke_overridden.left);
    side(own_stroke.top, grid_stroke.top, out.stroke.top, out.stroke_overridden.top);
    side(own_stroke.right, grid_stroke.right, out.stroke.right, out.stroke_overridden.right);
    side(own_stroke.bottom, grid_stroke.bottom, out.stroke.bottom, out.stroke_overridden.bottom);

    cell.x = CellPosition::of(x);
    cell.y = CellPosition::of(y);
    cell.fill = Smart<OptionalPaint>::of(out.fill);

    SmartAlignment final_align = own_align;
    // If the grid's alignment is auto, the cell's own stands, even when that is auto too. If only
    // the grid's is custom it is taken whole, and two custom ones are combined by axis.
    if (grid_align.custom) {
      final_align = own_align.custom ? SmartAlignment::of(combine_alignment(*grid_align.custom, *own_align.custom))
                                     : grid_align;
    }
    cell.align = final_align;

    SidesRel final_inset = grid_inset;
    // An auto inset takes the grid's sides unchanged. A custom one is folded with them, so what is
    // written back is complete.
    if (own_inset.custom) final_inset = fold_sides_rel(*own_inset.custom, grid_inset);
    cell.inset = CellInset::of(final_inset);

    // Every side is written as set, so the cell's field reads back what the
    // grid resolved.
    auto written = [](const ResolvedStroke& s) {
      return s ? SideStroke::of(stroke_from_resolved(s->stroke)) : SideStroke::none();
    };
    cell.stroke = StrokeSides{written(out.stroke.left), written(out.stroke.top), written(out.stroke.right),
                              written(out.stroke.bottom)};

    out.breakable = breakable.custom ? *breakable.custom : default_breakable;
    cell.breakable = decltype(breakable)::of(out.breakable);
    // Only table cells carry a kind. One set explicitly is kept, while an unset or auto kind is
    // derived from where the cell stands, and can remain auto if the context has no role.
    if constexpr (F::kTable) {
      SmartCellKind kind = cell.kind ? *cell.kind : SmartCellKind::auto_();
      if (kind.is_auto()) kind = kind_of(context);
      cell.kind = kind;
    }
    // Moved last, since `cell` refers into `content` and all writes through it must be done.
    out.body = std::move(content);
    return out;
  }

  // Makes an empty cell spanning one column and one row. Fields not set here keep their
  // constructed state.
  Value new_default_cell() override {
    CellE cell;
    cell.body = ContentValue{empty_content()};
    cell.colspan = PositiveInt{1};
    cell.rowspan = PositiveInt{1};
    return make_content(std::move(cell));
  }

 private:
  // Rows spanning an auto row, or an auto gutter between two of their rows,
  // may break; fixed rows alone may not.
  bool breakable_default(uint64_t y, uint64_t t) const {
    // With rows {auto, 3cm}, a cell at y = 0 may break. One at y = 1 spanning two rows may not, as
    // rows 1 and 2 both read 3cm. An empty list makes every row auto.
    for (uint64_t k = y; k < y + t; ++k)
      if (is_auto_at(rows_, k, true)) return true;
    // Gutter k lies between rows k and k + 1, so the loop stops before the last row: y = 2 with t
    // = 3 checks gutters 2 and 3. A cell in a single row crosses no gutter.
    for (uint64_t k = y; t > 1 && k + 1 < y + t; ++k)
      if (is_auto_at(row_gutter_, k, false)) return true;
    return false;
  }

  // The level matters for headers alone, and a header derived this way has column scope.
  static SmartCellKind kind_of(CellContext context) {
    switch (context.role) {
      case CellRole::Auto:
        return SmartCellKind::auto_();
      case CellRole::Header:
        return SmartCellKind::of(CellKind::header(context.level, HeaderScope::Column));
      case CellRole::Footer:
        return SmartCellKind::of(CellKind::footer());
      case CellRole::Data:
        return SmartCellKind::of(CellKind::data());
    }
    return SmartCellKind::auto_();
  }

  EngineContext& engine_;
  const StyleChain& chain_;
  std::vector<Sizing> rows_, row_gutter_;
  CelledFill fill_;
  CelledAlign align_;
  CelledInset inset_;
  ResolvedCelledStroke stroke_;
};

// Keeps the whole element as the content, which finish_cell later casts back to a cell. An
// automatic x or y stays empty, leaving the place to the resolver.
template <class F>
PlaceableCell read_cell(const Value& content, const StyleChain& chain) {
  using CellE = CellElem<F>;
  const CellE& cell = static_cast<const CellE&>(*content.as_content().header);
  PlaceableCell out;
  out.x = field_get_or_style<&CellE::x>(cell, chain)->custom;
  out.y = field_get_or_style<&CellE::y>(cell, chain)->custom;
  out.colspan = static_cast<uint64_t>(field_get_or_style<&CellE::colspan>(cell, chain)->v);
  out.rowspan = static_cast<uint64_t>(field_get_or_style<&CellE::rowspan>(cell, chain)->v);
  out.content = content;
  out.span = content.span();
  return out;
}

// The caller must have checked the tag, as the cast is unchecked. An automatic y leaves the index
// empty.
template <class F>
LineItem read_hline(const Value& content, const StyleChain& chain) {
  using L = HLineElem<F>;
  const L& line = static_cast<const L&>(*content.as_content().header);
  LineItem out;
  out.horizontal = true;
  out.index = field_get_or_style<&L::y>(line, chain)->custom;
  out.start = field_get_or_style<&L::start>(line, chain)->v;
  out.end = field_get_or_style<&L::end>(line, chain)->v;
  std::optional<LengthStroke> stroke = *field_get_or_style<&L::stroke>(line, chain);
  // A stroke of none leaves `out.stroke` as constructed.
  if (stroke) out.stroke = resolve_stroke_shared(*stroke, chain);
  out.position = *field_get_or_style<&L::position>(line, chain) == HLinePosition::Bottom ? LineEdge::After
                                                                                          : LineEdge::Before;
  out.span = content.span();
  return out;
}

template <class F>
LineItem read_vline(const Value& content, const StyleChain& chain, bool rtl) {
  using L = VLineElem<F>;
  const L& line = static_cast<const L&>(*content.as_content().header);
  LineItem out;
  out.horizontal = false;
  out.index = field_get_or_style<&L::x>(line, chain)->custom;
  out.start = field_get_or_style<&L::start>(line, chain)->v;
  out.end = field_get_or_style<&L::end>(line, chain)->v;
  std::optional<LengthStroke> stroke = *field_get_or_style<&L::stroke>(line, chain);
  if (stroke) out.stroke = resolve_stroke_shared(*stroke, chain);
  // `left` and `right` are fixed sides: under right-to-left text the left
  // side of a column is its trailing edge.
  switch (*field_get_or_style<&L::position>(line, chain)) {
    // Start and End already follow the text direction, so `rtl` is not consulted for them.
    case VLinePosition::Start:
      out.position = LineEdge::Before;
      break;
    case VLinePosition::End:
      out.position = LineEdge::After;
      break;
    case VLinePosition::Left:
      out.position = rtl ? LineEdge::After : LineEdge::Before;
      break;
    case VLinePosition::Right:
      out.position = rtl ? LineEdge::Before : LineEdge::After;
      break;
  }
  out.span = content.span();
  return out;
}

// The tag decides which element type the content is cast to. A tag outside the enumeration is read
// as a cell.
template <class F>
GridItem read_item(const GridItemKind& item, const StyleChain& chain, bool rtl) {
  switch (item.kind) {
    case GridItemTag::HLine:
      return read_hline<F>(item.content, chain);
    case GridItemTag::VLine:
      return read_vline<F>(item.content, chain, rtl);
    case GridItemTag::Cell:
      return read_cell<F>(item.content, chain);
  }
  return read_cell<F>(item.content, chain);
}

template <class F>
ResolverChild read_child(const GridChildKind& child, const StyleChain& chain, bool rtl) {
  if (child.kind == GridChildTag::Item) {
    // GridItem and ResolverChild are different variants, so the cell or line is taken out of one
    // and returned as the other.
    GridItem item = read_item<F>(GridItemKind{child.item, child.content}, chain, rtl);
    if (auto* cell = std::get_if<PlaceableCell>(&item)) return std::move(*cell);
    return std::get<LineItem>(std::move(item));
  }
  RowGroupChild group;
  group.footer = child.kind == GridChildTag::Footer;
  group.span = child.content.span();
  const ContentHeader& header = *child.content.as_content().header;
  if (group.footer) {
    const auto& footer = static_cast<const FooterElem<F>&>(header);
    group.repeat = *field_get_or_style<&FooterElem<F>::repeat>(footer, chain);
    for (const GridItemKind& item : footer.children) group.items.push_back(read_item<F>(item, chain, rtl));
  } else {
    const auto& head = static_cast<const HeaderElem<F>&>(header);
    group.repeat = *field_get_or_style<&HeaderElem<F>::repeat>(head, chain);
    // Only headers have a level. A footer's group keeps the default.
    group.level = field_get_or_style<&HeaderElem<F>::level>(head, chain)->v;
    for (const GridItemKind& item : head.children) group.items.push_back(read_item<F>(item, chain, rtl));
  }
  return group;
}

// Reads the element into neutral input, resolves it, then stores the grid in the element. The
// element is written only after success, so an error leaves `content` as it was.
template <class F>
SourceResult<void> resolve_family(Value& content, EngineContext& engine, const StyleChain& chain) {
  using E = GridLikeElem<F>;
  const ContentRef ref = content.as_content();
  // A view of the element as it stands now. It must not be used after make_content_unique below,
  // which may put another element in `content`.
  const E& elem = static_cast<const E&>(*ref.header);
  bool rtl = text_dir_in(chain) == Dir::Rtl;
  ResolverInput in;
  in.columns = sizes_of(*field_get_or_style<&E::columns>(elem, chain));
  in.rows = sizes_of(*field_get_or_style<&E::rows>(elem, chain));
  in.column_gutter = sizes_of(*field_get_or_style<&E::column_gutter>(elem, chain));
  in.row_gutter = sizes_of(*field_get_or_style<&E::row_gutter>(elem, chain));
  in.span = ref.span;
  in.children.reserve(elem.children.size());
  for (const GridChildKind& child : elem.children) in.children.push_back(read_child<F>(child, chain, rtl));
  // Built from the element before that is replaced, and alive for the whole resolve call, which
  // finishes cells through it.
  FamilyFinisher<F> finisher(elem, engine, chain);
  auto grid = resolve_cell_grid(std::move(in), finisher);
  if (!grid) return support::err(trace_grid_errors(engine, std::move(grid).error(), F::kName, ref.span));
  CellGridPtr shared(new CellGrid(std::move(*grid)));
  E& out = static_cast<E&>(*make_content_unique(content));
  // The grid is stored in the element next, so a hash taken earlier no longer fits.
  out.ContentHeader::hash.clear();
  out.grid = std::move(shared);
  return {};
}

}  // namespace

// `elem` must hold a grid element, because the family chosen here fixes the unchecked casts below
// it.
SourceResult<void> resolve_grid_elem(Value& elem, EngineContext& engine, const StyleChain& styles) {
  return resolve_family<GridFamily>(elem, engine, styles);
}

// The same path for tables, where the family also makes finish_cell settle each cell's kind.
SourceResult<void> derive_table_grid(Value& elem, EngineContext& engine, const StyleChain& styles) {
  return resolve_family<TableFamily>(elem, engine, styles);
}

}  // namespace orvel::library
