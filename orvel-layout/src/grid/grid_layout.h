// The grid layouter's state and steps, shared by its files: column sizing
// and cell layout (mod, columns), rows over regions (layouter), headers and
// footers (repeated), cells spanning rows (rowspans) and the strokes and
// fills drawn last (lines).
//
// Contract: one `GridLayoutState` serves one layout call and is dropped with
// it; nothing here is shared between threads. Regions only move forward.
// Every length is in absolute units; a height "fits" when it is at most the
// remaining height plus `kGridEpsilon`. While `unbreakable_rows_remaining`
// is above zero no step closes a region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "orvel-layout/flow/region.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/layout/grid/cell_grid.h"

namespace orvel::layout::grid {

using library::Cell;
using library::CellGrid;
using library::CellGridPtr;
using library::Fr;
using library::Footer;
using library::GridPosition;
using library::Header;
using library::Repeatable;
using library::SpanBits;
using library::Size;
using library::Axes;

// The tolerance of every fits and full test, in absolute units.
inline constexpr double kGridEpsilon = 1e-4;
// The height of a region that does not break.
inline constexpr double kInf = std::numeric_limits<double>::infinity();

struct RegionRow {
  enum class Kind : uint8_t { Frame, Fractional };
  Kind kind = Kind::Frame;
  Frame frame;           // Frame rows; fractional rows get theirs at close
  size_t y = 0;
  bool is_last = true;   // false for the leading frames of a row that goes on
  Fr fr;                 // Fractional rows
  uint64_t disambiguator = 0;
};

struct PlacedRow {
  double height = 0;
  size_t y = 0;
};

struct RegionHeaderInfo {
  size_t repeated_row_count = 0;
  size_t repeated_header_end_row = 0;
  double repeated_rows_height = 0;
};

struct RegionProgress {
  Size initial;
  double height_after_repeats = 0;
  bool could_advance_at_top = false;
  std::vector<RegionRow> region_rows;
  size_t repeated_header_row_count = 0;
  size_t repeated_header_end_row = 0;
  // Rows before headers that must not end a region alone.
  std::optional<size_t> orphan_snapshot;
  double repeating_headers_height = 0;
  std::vector<double> header_heights;
  double footer_reserve = 0;
};

struct RowLayoutFlags {
  std::optional<double> accumulated_height;
  bool in_repeatable = false;
  bool repeated_instance = false;
};

struct PendingRowspan {
  size_t x = 0, y = 0;
  uint64_t disambiguator = 0;
  size_t rowspan = 0;  // effective: gutter tracks included
  bool effectively_unbreakable = false;
  double dx = 0, dy = 0;
  size_t first_region = SIZE_MAX;
  double region_full = 0;
  std::vector<double> heights;  // per region from `first_region` on
  std::optional<size_t> max_resolved_row;
  bool repeated_instance = false;
};

struct UnbreakableGroup {
  std::vector<std::pair<size_t, double>> rows;  // (row, height)
  double height = 0;
};

// What one cell is measured in while its auto row is sized.
struct CellMeasureSetup {
  double width = 0;
  double height = 0;
  std::vector<double> backlog;
  double full = 0;
  std::optional<double> last;
  double height_in_region = 0;
  size_t frames_before = 0;
};

// A rowspan whose growth is decided by simulating the rows it still spans.
struct QueuedRowspan {
  size_t parent_y = 0;
  size_t rowspan = 0;
  std::vector<double> sizes;
};

// A slice of the grid's headers by index.
struct HeaderSlice {
  size_t begin = 0, end = 0;
  bool empty() const { return begin == end; }
  size_t size() const { return end - begin; }
};

// A cell element's tags as made for one cell locator and repeated flag:
// the located copy the start tag carries, its hash and its location. Kept
// between the cell's layouts (measuring, then placing) while the location
// depends on nothing but the locator and the hash.
struct CellTagCopy {
  bool filled = false;
  bool repeated = false;
  Locator cell;
  const void* body = nullptr;  // the body's header, for the identity of the cell
  library::Value copy;
  utils::Hash128 key;
  library::Location location;
};

// A cell of a single row as its row's measuring laid it out, kept while it
// may stand for the cell's layout into the row: with the same width and
// full height, the layout would give that frame again when the row is as
// tall as the frame, or at any row height (the frame made as tall) when its
// content sits at the top.
struct MeasuredCell {
  HeightUse use = HeightUse::Read;
  size_t y = 0;
  uint64_t disambiguator = 0;
  double width = 0;
  double full = 0;
  Frame frame;
};

struct GridLayoutState {
  CellGridPtr grid;
  Regions regions;
  // By position, row-major; one block for the whole grid, since a table
  // of a few hundred cells made one allocation per cell here.
  std::vector<std::optional<Locator>> cell_locators;
  // The tags of cell elements, by the same position; empty until the first
  // cell element is laid out.
  std::vector<CellTagCopy> cell_tag_copies;
  // By column, the last measurement of a single-row cell there.
  std::vector<MeasuredCell> measured_cells;
  StyleChain styles;
  std::vector<double> column_widths;
  double grid_width = 0;
  std::vector<std::vector<PlacedRow>> region_row_pieces;
  size_t unbreakable_rows_remaining = 0;
  std::vector<PendingRowspan> pending_rowspans;
  RegionProgress progress;
  FrameList finished_frames;
  std::vector<RegionHeaderInfo> finished_header_info;
  bool right_to_left = false;
  std::vector<size_t> active_headers;  // header indices, by increasing level
  HeaderSlice pending_headers;
  HeaderSlice unplaced_headers;
  RowLayoutFlags row_flags;
  SpanBits span = library::kDetachedSpan;

  const CellGrid& g() const { return *grid; }
  const Header& header(size_t i) const { return grid->headers[i].inner; }
  bool header_repeats(size_t i) const { return grid->headers[i].repeated; }
};

// ---- Grid model helpers ----

bool is_gutter_track(const CellGrid& grid, size_t track);
// Tracks covered: 2n - 1 with gutters, n without.
size_t effective_colspan(const CellGrid& grid, const Cell& cell);
size_t effective_rowspan(const CellGrid& grid, const Cell& cell);
const Cell& cell_at_parent(const CellGrid& grid, GridPosition parent);
bool footer_repeats(const CellGrid& grid);
// Absolute part, em part by the font size and ratio by `base`, each
// non-finite product counting as 0.
double resolve_track_rel(const library::Rel& rel, double font_size, double base);
// A frame counts as empty when it holds nothing but introspection tags.
bool frame_holds_only_tags(const Frame& frame);
// A grid or table cell copied with its repeated-instance flag set to
// `repeated`, for its tags; nothing for any other body.
std::optional<library::Value> repeated_cell_copy(const library::Value& body, bool repeated);
// Whether `body` is a grid or table cell, which its layout tags.
bool is_tagged_cell(const library::Value& body);

// ---- Construction, columns and cells (mod, columns) ----

GridLayoutState new_grid_layout(CellGridPtr grid, const Regions& regions, const Locator& locator,
                                StyleChain styles, SpanBits span);
SourceResult<FrameList> run_grid_layout(GridLayoutState& state, EngineContext& engine);
SourceResult<void> size_columns(GridLayoutState& state, EngineContext& engine);
// A cell's locator and its body's place, the first child of the cell's
// keyed by the body's span. A stored layout of the body is found by the
// place alone: the body's locator is made only when a layout runs.
struct CellLocators {
  Locator cell;
  library::LocatorChild body;
  // Where a cell element's tags are kept between its layouts, if anywhere:
  // the state's list and the cell's place in it.
  GridLayoutState* tags_in = nullptr;
  size_t tag_slot = 0;
};
// The body is laid out as one of `children`, which hold the grid's engine
// and chain. With `measured`, that frame stands for the body's layout into
// `regions` (the caller knows it to be the same).
SourceResult<FrameList> lay_out_grid_cell(const Cell& cell, EngineContext& engine,
                                          RegionChildren& children, const CellLocators& locators,
                                          const Regions& regions, bool repeated,
                                          const Frame* measured = nullptr);
// The cell's body alone, for the sizes of its frames: the tags
// `lay_out_grid_cell` adds change no size, and making them asks a
// measurement's introspector for the cell's location at every layout.
// `use`, when given, is set as `lay_out_into_regions_noting` sets it.
SourceResult<FrameList> measure_grid_cell(const Cell& cell, RegionChildren& children,
                                          const CellLocators& locators, const Regions& regions,
                                          HeightUse* use = nullptr);
Locator cell_locator_for(const GridLayoutState& state, GridPosition pos, uint64_t disambiguator);
// The locator of `cell`, which sits at `pos`, and its body's place. A cell
// element's tags are kept by position.
CellLocators cell_locators_for(GridLayoutState& state, const Cell& cell, GridPosition pos,
                               uint64_t disambiguator);
double cell_spanned_width(const GridLayoutState& state, const Cell& cell, size_t x);

// ---- Rows over regions (layouter) ----

bool region_is_full(const GridLayoutState& state);
bool may_advance_with_repeats(const GridLayoutState& state);
bool height_fits(double height, double remaining);
SourceResult<void> lay_out_grid_row(GridLayoutState& state, size_t y, EngineContext& engine,
                                    uint64_t disambiguator);
SourceResult<RowLayoutFlags> lay_out_row_with_flags(GridLayoutState& state, size_t y,
                                                    EngineContext& engine,
                                                    uint64_t disambiguator, RowLayoutFlags flags);
SourceResult<std::optional<std::vector<double>>> measure_auto_row_heights(
    GridLayoutState& state, EngineContext& engine, uint64_t disambiguator, size_t y,
    bool may_skip, size_t unbreakable_rows_remaining, const UnbreakableGroup* group);
SourceResult<Frame> lay_out_row_frame(GridLayoutState& state, EngineContext& engine,
                                      uint64_t disambiguator, double height, size_t y);
SourceResult<FrameList> lay_out_row_frames(GridLayoutState& state, EngineContext& engine,
                                           uint64_t disambiguator,
                                           const std::vector<double>& heights, size_t y);
void push_region_row(GridLayoutState& state, Frame frame, size_t y, bool is_last);
SourceResult<UnbreakableGroup> simulate_unbreakable_group(GridLayoutState& state,
                                                          size_t first_row,
                                                          std::optional<size_t> row_count,
                                                          double full, EngineContext& engine,
                                                          uint64_t disambiguator);
SourceResult<void> close_region(GridLayoutState& state, EngineContext& engine, bool last);
void store_region(GridLayoutState& state, Frame frame, std::vector<PlacedRow> rows,
                  RegionHeaderInfo info);

// ---- Headers and footers (repeated) ----

SourceResult<void> place_headers_at(GridLayoutState& state, size_t& consecutive,
                                    EngineContext& engine);
SourceResult<void> repeat_headers(GridLayoutState& state, EngineContext& engine);
SourceResult<double> simulate_headers_height(GridLayoutState& state,
                                             const std::vector<size_t>& headers, double full,
                                             EngineContext& engine, uint64_t disambiguator);
void release_orphans(GridLayoutState& state);
SourceResult<void> reserve_footer(GridLayoutState& state, EngineContext& engine,
                                  uint64_t disambiguator);
SourceResult<void> lay_out_footer(GridLayoutState& state, EngineContext& engine,
                                  uint64_t disambiguator, bool repeated_instance);
SourceResult<double> simulate_footer_height(GridLayoutState& state, double full,
                                            EngineContext& engine, uint64_t disambiguator);

// ---- Rowspans ----

void collect_rowspans_at(GridLayoutState& state, uint64_t disambiguator, size_t y);
// Prepares the measurement of a rowspan at its last auto row `y`.
CellMeasureSetup rowspan_measure_setup(const GridLayoutState& state, const Cell& cell,
                                       GridPosition parent, size_t y, bool breakable,
                                       const UnbreakableGroup* group);
// Returns whether the sizes were queued for simulation instead.
bool trim_rowspan_sizes(GridLayoutState& state, size_t y, std::vector<double>& sizes,
                        const Cell& cell, size_t parent_y, size_t rowspan,
                        size_t unbreakable_rows_remaining, const CellMeasureSetup& setup,
                        std::vector<QueuedRowspan>& queue);
void trim_end_sizes(std::vector<double>& sizes, double amount);
SourceResult<void> grow_row_for_rowspans(GridLayoutState& state, size_t y,
                                         std::vector<double>& resolved,
                                         std::vector<QueuedRowspan>& queued,
                                         size_t unbreakable_rows_remaining,
                                         const UnbreakableGroup* group, uint64_t disambiguator,
                                         EngineContext& engine);
// The current region while it is being closed.
struct OpenRegion {
  Frame* frame = nullptr;
  double repeated_rows_height = 0;
};
// Counts one placed row towards the rowspans it belongs to, then lays out
// those that end here.
SourceResult<void> account_rowspans(GridLayoutState& state, EngineContext& engine, size_t row_y,
                                    double height, bool is_last, size_t region_index,
                                    double position, std::optional<size_t> footer_start,
                                    OpenRegion current);
SourceResult<void> lay_out_rowspan(GridLayoutState& state, const PendingRowspan& rowspan,
                                   std::optional<OpenRegion> current, EngineContext& engine);

// ---- Lines and fills ----

FrameList draw_fills_and_lines(GridLayoutState& state);

}  // namespace orvel::layout::grid
