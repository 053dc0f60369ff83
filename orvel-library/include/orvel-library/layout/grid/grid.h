// The grid family of elements (`grid`, `grid.cell`, `grid.hline`,
// `grid.vline`, `grid.header`, `grid.footer`) and the element templates it
// shares with its table twin (model/table.h): one template per element,
// instantiated once per family, so the twins have the same fields, casts and
// behaviour and differ only in their records, texts and defaults.
//
// Contract: elements are immutable while shared; only materialize and the
// derive operation change one, on a private copy whose cached hash they
// clear. Internal fields (a grid's `grid`, a table's `summary`, a cell's
// `kind` and `is_repeated`) have no field record: no name of the language
// reaches them and generic equality skips them, but hash and debug include
// them. Field defaults are made once and copied. Each family's records are
// instantiated in its own .cpp; everything else reads them through
// `element_record<E>()`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/grid/cell_grid.h"
#include "orvel-library/layout/grid/celled.h"
#include "orvel-library/layout/grid/cell_values.h"
#include "orvel-library/layout/grid/track_sizings.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

struct Lang;
struct Region;

// ---- Children ----

// A line or cell among the children of a grid, table, header or footer.
enum class GridItemTag : uint8_t { HLine, VLine, Cell };
struct GridItemKind {
  GridItemTag kind = GridItemTag::Cell;
  Value content;  // the element of that kind
};
// A child of a grid or table: a header, a footer or an item.
enum class GridChildTag : uint8_t { Header, Footer, Item };
struct GridChildKind {
  GridChildTag kind = GridChildTag::Item;
  GridItemTag item = GridItemTag::Cell;  // for an item
  Value content;
};
// The table's children have the same shape; their contents name the table's
// elements.
using TableItemKind = GridItemKind;
using TableChildKind = GridChildKind;

template <>
struct Cast<GridItemKind> {
  static bool accepts(const Value& v) { return Cast<ContentValue>::accepts(v); }
  static CastInfo describe() { return CastInfo::of(ValueKind::Content); }
};
template <>
struct FieldType<GridItemKind> {
  static Value to_value(const GridItemKind& v) { return v.content; }
  static void hash(DynHasher& h, const GridItemKind& v);
  static bool eq(const GridItemKind& a, const GridItemKind& b);
  // "HLine(...)", "VLine(...)" or "Cell(...)" around the element's form.
  static std::string debug(const GridItemKind& v);
};
template <>
struct Cast<GridChildKind> {
  static bool accepts(const Value& v) { return Cast<ContentValue>::accepts(v); }
  static CastInfo describe() { return CastInfo::of(ValueKind::Content); }
};
template <>
struct FieldType<GridChildKind> {
  static Value to_value(const GridChildKind& v) { return v.content; }
  static void hash(DynHasher& h, const GridChildKind& v);
  static bool eq(const GridChildKind& a, const GridChildKind& b);
  // "Header(...)", "Footer(...)" or "Item(Cell(...))".
  static std::string debug(const GridChildKind& v);
};

// ---- Header levels ----

// A header's level: 1 to 4294967295.
struct HeaderLevel {
  uint32_t v = 1;
};
template <>
struct Cast<HeaderLevel> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  // "number must be positive" below 1, "number too large" from 2^32.
  static HintedResult<HeaderLevel> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};
template <>
struct FieldType<HeaderLevel> {
  static Value to_value(HeaderLevel v) { return Value::integer(v.v); }
  static void hash(DynHasher& h, HeaderLevel v) { h.write_u64(v.v); }
  static bool eq(HeaderLevel a, HeaderLevel b) { return a.v == b.v; }
  static std::string debug(HeaderLevel v) { return std::to_string(v.v); }
};
// The named argument "level", the last one winning; nothing when absent.
SourceResult<std::optional<HeaderLevel>> take_named_header_level(Args& args);

// ---- The element templates ----

template <class F>
class CellElem : public ContentHeader {
 public:
  ContentValue body;
  std::optional<CellPosition> x;
  std::optional<CellPosition> y;
  std::optional<PositiveInt> colspan;
  std::optional<PositiveInt> rowspan;
  std::optional<CellInset> inset;
  std::optional<SmartAlignment> align;
  std::optional<Smart<OptionalPaint>> fill;
  std::optional<StrokeSides> stroke;
  std::optional<SmartBool> breakable;
  // Internal: the role for tagged output (table cells only; read through the
  // style chain under field index 10) and whether the layouter repeated it.
  std::optional<SmartCellKind> kind;
  std::optional<bool> is_repeated;

  static constexpr ElementInfo info = F::kCellInfo;
  static constexpr uint8_t kKindField = 10;
  static constexpr uint8_t kIsRepeatedField = F::kTable ? 11 : 10;
  static auto fields() {
    return FieldList{
        Required<&CellElem::body>{"body", "The cell's body."},
        Settable<&CellElem::x>{"x", F::kCellXDocs, [] { return CellPosition::auto_(); }},
        Settable<&CellElem::y>{"y", F::kCellYDocs, [] { return CellPosition::auto_(); }},
        Settable<&CellElem::colspan>{"colspan", "The amount of columns spanned by this cell.",
                                     [] { return PositiveInt{1}; }},
        Settable<&CellElem::rowspan>{"rowspan", "The amount of rows spanned by this cell.",
                                     [] { return PositiveInt{1}; }},
        Settable<&CellElem::inset>{"inset", F::kCellInsetDocs, [] { return CellInset::auto_(); }},
        Settable<&CellElem::align>{"align", F::kCellAlignDocs,
                                   [] { return SmartAlignment::auto_(); }},
        Settable<&CellElem::fill>{"fill", F::kCellFillDocs,
                                  [] { return Smart<OptionalPaint>::auto_(); }},
        Settable<&CellElem::stroke>{"stroke", F::kCellStrokeDocs,
                                    [] { return unset_stroke_sides(); },
                                    [](StrokeSides& inner, const StrokeSides& outer) {
                                      inner = fold_stroke_sides(std::move(inner), outer);
                                    }},
        Settable<&CellElem::breakable>{
            "breakable",
            "Whether rows spanned by this cell can be placed in different pages. When auto, a "
            "cell spanning only fixed-size rows is unbreakable, while a cell spanning at least "
            "one auto-sized row is breakable.",
            [] { return SmartBool::auto_(); }},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};

template <class F>
class HLineElem : public ContentHeader {
 public:
  std::optional<CellPosition> y;
  std::optional<LineStart> start;
  std::optional<LineEnd> end;
  std::optional<std::optional<LengthStroke>> stroke;
  std::optional<HLinePosition> position;

  static constexpr ElementInfo info = F::kHLineInfo;
  static auto fields() {
    return FieldList{
        Settable<&HLineElem::y>{"y",
                                "The row above which the horizontal line is placed (zero-indexed).",
                                [] { return CellPosition::auto_(); }},
        Settable<&HLineElem::start>{"start", "The column at which the line starts (zero-indexed, inclusive).",
                                    [] { return LineStart{}; }},
        Settable<&HLineElem::end>{"end", "The column before which the line ends (zero-indexed, exclusive).",
                                  [] { return LineEnd{}; }},
        Settable<&HLineElem::stroke>{"stroke", "The line's stroke.",
                                     [] { return std::optional<LengthStroke>(new_auto_stroke()); },
                                     [](std::optional<LengthStroke>& inner,
                                        const std::optional<LengthStroke>& outer) {
                                       inner = fold_optional_stroke(std::move(inner), outer);
                                     }},
        Settable<&HLineElem::position>{
            "position",
            "The position at which the line is placed, given its row (`y`): `top` draws it above "
            "the row, `bottom` below.",
            [] { return HLinePosition::Top; }},
    };
  }
};

template <class F>
class VLineElem : public ContentHeader {
 public:
  std::optional<CellPosition> x;
  std::optional<LineStart> start;
  std::optional<LineEnd> end;
  std::optional<std::optional<LengthStroke>> stroke;
  std::optional<VLinePosition> position;

  static constexpr ElementInfo info = F::kVLineInfo;
  static auto fields() {
    return FieldList{
        Settable<&VLineElem::x>{"x",
                                "The column before which the vertical line is placed (zero-indexed).",
                                [] { return CellPosition::auto_(); }},
        Settable<&VLineElem::start>{"start", "The row at which the line starts (zero-indexed, inclusive).",
                                    [] { return LineStart{}; }},
        Settable<&VLineElem::end>{"end", "The row before which the line ends (zero-indexed, exclusive).",
                                  [] { return LineEnd{}; }},
        Settable<&VLineElem::stroke>{"stroke", "The line's stroke.",
                                     [] { return std::optional<LengthStroke>(new_auto_stroke()); },
                                     [](std::optional<LengthStroke>& inner,
                                        const std::optional<LengthStroke>& outer) {
                                       inner = fold_optional_stroke(std::move(inner), outer);
                                     }},
        Settable<&VLineElem::position>{
            "position",
            "The position at which the line is placed, given its column (`x`): `start` before the "
            "column, `end` after it. `left` and `right` name fixed sides and make a grid differ "
            "between left-to-right and right-to-left text.",
            [] { return VLinePosition::Start; }},
    };
  }
};

template <class F>
class HeaderElem : public ContentHeader {
 public:
  std::optional<bool> repeat;
  std::optional<HeaderLevel> level;
  std::vector<GridItemKind> children;

  static constexpr ElementInfo info = F::kHeaderInfo;
  static auto fields() {
    return FieldList{
        Settable<&HeaderElem::repeat>{"repeat", "Whether this header should be repeated across pages.",
                                      [] { return true; }},
        Settable<&HeaderElem::level>{
            "level",
            "The level of the header. Must not be zero.\n\nThis allows repeating multiple headers "
            "at once. Headers with different levels can repeat together, as long as they have "
            "ascending levels.\n\nWhen a header with a lower level starts repeating, all headers "
            "with a higher or equal level stop repeating: the new header replaces them.",
            [] { return HeaderLevel{1}; }},
        VariadicField<&HeaderElem::children>{"children", "The cells and lines within the header."},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
};

template <class F>
class FooterElem : public ContentHeader {
 public:
  std::optional<bool> repeat;
  std::vector<GridItemKind> children;

  static constexpr ElementInfo info = F::kFooterInfo;
  static auto fields() {
    return FieldList{
        Settable<&FooterElem::repeat>{"repeat", "Whether this footer should be repeated across pages.",
                                      [] { return true; }},
        VariadicField<&FooterElem::children>{"children", "The cells and lines within the footer."},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
};

// `grid` and `table`.
template <class F>
class GridLikeElem : public ContentHeader {
 public:
  std::optional<TrackSizings> columns;
  std::optional<TrackSizings> rows;
  std::optional<TrackSizings> column_gutter;
  std::optional<TrackSizings> row_gutter;
  std::optional<CelledInset> inset;
  std::optional<CelledAlign> align;
  std::optional<CelledFill> fill;
  std::optional<CelledStroke> stroke;
  std::vector<GridChildKind> children;
  // Internal: a table's accessible summary (unset, no text, or a text),
  // written only by the PDF module's table summary.
  std::optional<std::optional<Str>> summary;
  // Internal: the resolved grid, written only by the derive operation and
  // shared by every later copy.
  std::optional<CellGridPtr> grid;

  static constexpr ElementInfo info = F::kGridInfo;
  static constexpr uint8_t kGutterField = 2;
  static auto fields() {
    using E = GridLikeElem;
    auto empty = [] { return empty_track_sizings(); };
    return FieldList{
        Settable<&E::columns>{"columns", "The column sizes.", empty},
        Settable<&E::rows>{"rows", "The row sizes.", empty},
        External<E, TrackSizings>{"gutter",
                                  "The gaps between rows and columns: sets `column-gutter` and "
                                  "`row-gutter` to the same value.",
                                  empty},
        Settable<&E::column_gutter>{"column-gutter", "The gaps between columns.", empty},
        Settable<&E::row_gutter>{"row-gutter", "The gaps between rows.", empty},
        Settable<&E::inset>{"inset", "How much to pad the cells' content.",
                            [] { return F::default_inset(); },
                            [](CelledInset& inner, const CelledInset& outer) {
                              inner = fold_celled(std::move(inner), outer);
                            }},
        Settable<&E::align>{"align", "How to align the cells' content.",
                            [] { return default_celled_align(); }},
        Settable<&E::fill>{"fill", "How to fill the cells.", [] { return default_celled_fill(); }},
        Settable<&E::stroke>{"stroke", "How to stroke the cells.",
                             [] { return F::default_stroke(); },
                             [](CelledStroke& inner, const CelledStroke& outer) {
                               inner = fold_celled(std::move(inner), outer);
                             }},
        VariadicField<&E::children>{"children", F::kChildrenDocs},
    };
  }
  static std::optional<uint8_t> field_id(std::string_view name);
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static const Scope* scope();
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
  // Resolves the children into the cell grid the element keeps (realization
  // calls it before show rules see the element).
  static SourceResult<void> derive_fields(Value& elem, EngineContext& engine,
                                          const StyleChain& styles);
  // The table's translated name; the grid has none.
  static std::string_view local_name(const Lang& lang, const std::optional<Region>& region)
    requires F::kTable;
  static constexpr CapabilitySet kCapabilities = F::kGridCapabilities;
};

// ---- The grid family ----

struct TableFamily;  // model/table.h

struct GridFamily {
  using Other = TableFamily;
  static constexpr bool kTable = false;
  static constexpr std::string_view kName = "grid";

  static constexpr ElementInfo kGridInfo{
      "grid", "Grid",
      "Arranges content in a grid of columns and rows, for layout and presentation. The cells "
      "are given in row-major order. Use `table` for related data instead: set and show rules "
      "on one of them do not affect the other.\n\nEach track list takes an array of track sizes "
      "(auto, a fixed or relative length, a fraction), a single track size, or an integer n for "
      "n automatic tracks: `columns: 3` means three automatic columns. A single column size "
      "makes exactly one column, while extra rows repeat the last row size and extra gutters "
      "the last gutter. `gutter` sets `column-gutter` and `row-gutter` to the same value. "
      "`align`, `inset`, `fill` and `stroke` take one value for all cells, an array by column "
      "(cycled), or a function of the cell's column and row. Grids have no strokes by default.",
      "GridElem", "layout/grid"};
  static constexpr ElementInfo kCellInfo{
      "cell", "Grid Cell",
      "A cell in the grid. Use it to place a cell manually or to style it: `colspan` and "
      "`rowspan` make it span several columns and rows, and show rules on `grid.cell` style "
      "all cells at once.",
      "GridCell", "layout/grid"};
  static constexpr ElementInfo kHLineInfo{
      "hline", "Grid Horizontal Line",
      "A horizontal line in the grid. It overrides any per-cell stroke, including the stroke "
      "given through the grid's `stroke` field, and crosses the spacing between cells made by "
      "`column-gutter`.",
      "GridHLine", "layout/grid"};
  static constexpr ElementInfo kVLineInfo{
      "vline", "Grid Vertical Line",
      "A vertical line in the grid. It overrides any per-cell stroke, including the stroke "
      "given through the grid's `stroke` field, and crosses the spacing between cells made by "
      "`row-gutter`.",
      "GridVLine", "layout/grid"};
  static constexpr ElementInfo kHeaderInfo{
      "header", "Grid Header",
      "A repeatable grid header. If `repeat` is set to `true`, the header will be repeated "
      "across pages.",
      "GridHeader", "layout/grid"};
  static constexpr ElementInfo kFooterInfo{
      "footer", "Grid Footer",
      "A repeatable grid footer. Like the header, it can repeat on every page the grid runs "
      "over. No other grid cells may be placed after the footer.",
      "GridFooter", "layout/grid"};

  static constexpr std::string_view kCellXDocs =
      "The cell's column (zero-indexed). May be used in show rules to style a cell by its "
      "position. A cell with only `x` goes into the first row whose column `x` is free (or a "
      "new row); with `x` and `y` exactly there (an error when that position is taken); with "
      "only `y` into the first free column of that row (an error when the row is full).";
  static constexpr std::string_view kCellYDocs =
      "The cell's row (zero-indexed). May be used in show rules to style a cell by its "
      "position.";
  static constexpr std::string_view kCellInsetDocs = "The cell's inset override.";
  static constexpr std::string_view kCellAlignDocs = "The cell's alignment override.";
  static constexpr std::string_view kCellFillDocs = "The cell's fill override.";
  static constexpr std::string_view kCellStrokeDocs = "The cell's stroke override.";
  static constexpr std::string_view kChildrenDocs =
      "The contents of the grid cells, plus any extra grid lines, headers and footers.";
  static constexpr CapabilitySet kGridCapabilities{Capability::Tagged};

  static const CelledInset& default_inset() { return grid_default_inset(); }
  static const CelledStroke& default_stroke() { return grid_default_stroke(); }
};

using GridElem = GridLikeElem<GridFamily>;
using GridCell = CellElem<GridFamily>;
using GridHLine = HLineElem<GridFamily>;
using GridVLine = VLineElem<GridFamily>;
using GridHeader = HeaderElem<GridFamily>;
using GridFooter = FooterElem<GridFamily>;

extern template const ElementRecord& element_record<GridElem>();
extern template const ElementRecord& element_record<GridCell>();
extern template const ElementRecord& element_record<GridHLine>();
extern template const ElementRecord& element_record<GridVLine>();
extern template const ElementRecord& element_record<GridHeader>();
extern template const ElementRecord& element_record<GridFooter>();

// ---- Children casts ----

// The positional arguments of a grid (table) as its children, every failing
// argument reported in argument order; named arguments stay.
SourceResult<std::vector<GridChildKind>> take_grid_children(Args& args);
SourceResult<std::vector<TableChildKind>> take_table_children(Args& args);
// The positional arguments of a grid's (table's) header or footer.
SourceResult<std::vector<GridItemKind>> take_grid_items(Args& args);
SourceResult<std::vector<TableItemKind>> take_table_items(Args& args);
// One content as an item: the family's own lines and cells as they are,
// anything else wrapped into a new cell carrying the content's span; the
// other family's cells and lines and any header or footer refused.
HintedResult<GridItemKind> grid_item_from_content(Value content);
HintedResult<TableItemKind> table_item_from_content(Value content);

// ---- Cells ----

// A new, unshared content holding a copy of the grid cell (the label,
// location, cached hash and span kept).
Value cell_record_to_content(const Value& cell);

}  // namespace orvel::library
