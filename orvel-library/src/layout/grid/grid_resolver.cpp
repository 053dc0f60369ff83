/*
 * Places a grid's children, in source order, into a flat row-major list of entries and builds the
 * cell grid from it. Cells and row groups are placed at once against what is already there, so
 * order decides who gets a contested position. Lines are only collected in that pass, because
 * their bounds depend on the final row count. Afterwards the holes are filled, then lines are
 * placed, then headers and footer are finished. Rows are counted without gutters until that last
 * step. A separate function adds trace entries to errors.
 */
#include "orvel-library/layout/grid/grid_resolver.h"

#include <algorithm>
#include <string>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/world.h"
#include "orvel-syntax/source.h"
#include "orvel-utils/bitset.h"

namespace orvel::library {

namespace {

using Slot = std::optional<GridEntry>;

// Positions come from user-given coordinates and spans, so the sums and products are checked: an
// overflow yields no value instead of wrapping to a small, valid-looking index.
std::optional<uint64_t> checked_add(uint64_t a, uint64_t b) {
  uint64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
std::optional<uint64_t> checked_mul(uint64_t a, uint64_t b) {
  uint64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
// a + b * c.
std::optional<uint64_t> checked_add_mul(uint64_t a, uint64_t b, uint64_t c) {
  // For 1 + 2 * 3 the product 6 is checked first and then the sum 7; a failure in either gives no
  // value.
  auto product = checked_mul(b, c);
  return product ? checked_add(a, *product) : std::nullopt;
}
// `a` rounded up to a whole multiple of n.
std::optional<uint64_t> round_up(uint64_t a, uint64_t n) {
  // With n = 3, 7 leaves 1 and becomes 9, while 6 and 0 stay as they are. n must not be zero,
  // which the Resolver ensures by keeping at least one column.
  uint64_t rest = a % n;
  return rest == 0 ? std::optional<uint64_t>(a) : checked_add(a, n - rest);
}

HintedMessage position_too_large() { return hinted("cell position too large"); }

Str text(std::string s) { return Str(s); }

struct RowRange {
  uint64_t start = 0, end = 0;  // cell rows, end exclusive
};

// A horizontal line waiting for the row count. y is the row it lies above, and auto_y marks a line
// without an index of its own, which close_group may still move to the top of its group.
struct PendingHLine {
  LineItem line;
  uint64_t y = 0;
  bool auto_y = false;
};
// A vertical line waiting for placement; x is the column it lies before, or the column count for
// the end border.
struct PendingVLine {
  LineItem line;
  uint64_t x = 0;
};

struct CompletedHeader {
  RowRange range;
  uint32_t level = 1;
  bool repeat = true;
};
// The span is kept because the check that the footer ends at the last row can fail only after all
// children are placed.
struct CompletedFooter {
  SpanBits span = kDetachedSpan;
  RowRange range;
  bool repeat = true;
};

// One header or footer while its items are placed.
struct RowGroupState {
  bool footer = false;
  uint32_t level = 1;
  bool repeat = true;
  SpanBits span = kDetachedSpan;
  // The topmost row the group may cover; expand_row_group rejects cells above it.
  uint64_t first_row = 0;
  // The group's own automatic position, so placing its cells does not disturb the outer one until
  // the group closes.
  uint64_t auto_pos = 0;
  uint64_t start_index = 0;
  // The rows covered by the group's cells so far, empty until its first cell is placed.
  std::optional<RowRange> range;
  // These two counts cut out a slice of hlines_: the lines given in the group before its first
  // automatic cell.
  size_t pending_at_start = 0;
  std::optional<size_t> pending_at_first_advance;
  // Set when a cell without coordinates was placed, or when the group was empty; only then does
  // the outer automatic position move past the group.
  bool auto_mark = false;
};

class Resolver {
 public:
  // Without any columns the grid has one. Keeping n_ at 1 or more also makes every division and
  // remainder by it valid.
  Resolver(ResolverInput& input, CellFinisher& finisher)
      : in_(input), finisher_(finisher), n_(std::max<uint64_t>(input.columns.size(), 1)) {}

  SourceResult<CellGrid> run();

 private:
  // Positions past the end count as free, so searches can run beyond the entries without growing
  // them.
  bool occupied(uint64_t i) const { return i < entries_.size() && entries_[i].has_value(); }
  bool row_empty(uint64_t row) const;
  bool in_footer(uint64_t row) const {
    return footer_ && footer_->range.start <= row && row < footer_->range.end;
  }

  SourceResult<void> place_item(GridItem& item, RowGroupState* group);
  SourceResult<void> place_cell(PlaceableCell& cell, RowGroupState* group);
  SourceResult<void> collect_line(LineItem& line, RowGroupState* group);
  HintedResult<uint64_t> locate_cell(const PlaceableCell& cell, RowGroupState* group);
  HintedResult<void> check_cell_rows_against_groups(uint64_t y, uint64_t rowspan) const;
  HintedResult<RowRange> expand_row_group(const RowGroupState& group, uint64_t y,
                                          uint64_t rowspan) const;
  SourceResult<void> walk_group(RowGroupChild& child);
  SourceResult<void> close_group(RowGroupState& group);
  HintedResult<void> grow_entries(uint64_t len);
  SourceResult<std::vector<GridEntry>> finish_entries(uint64_t extra);
  SourceResult<void> place_lines(uint64_t rows, std::vector<std::vector<Line>>& hlines,
                                 std::vector<std::vector<Line>>& vlines);
  SourceResult<std::optional<Repeatable<Footer>>> finish_row_groups(
      uint64_t rows, std::vector<Repeatable<Header>>& headers);

  // Refers to the caller's input, whose cell contents are moved out during placement, so a
  // Resolver can run only once.
  ResolverInput& in_;
  CellFinisher& finisher_;
  uint64_t n_;
  bool has_gutter_ = false;
  // Row-major, so column x of row y is at y * n_ + x. The length stays a whole multiple of n_,
  // which row_empty relies on. An empty slot is a position nothing has claimed yet.
  std::vector<Slot> entries_;
  // Where the search for the next cell without coordinates begins. Cells with a column or row of
  // their own do not move it.
  uint64_t auto_pos_ = 0;
  // Rows taken by completed headers. Automatic cells skip them, even where a position in the row
  // is still free.
  utils::InlineBitSet header_rows_;
  std::vector<CompletedHeader> headers_;
  std::optional<CompletedFooter> footer_;
  std::vector<PendingHLine> hlines_;
  std::vector<PendingVLine> vlines_;
  // Whether a cell outside headers and footers was placed; a footer repeats only if so.
  bool top_level_cell_ = false;
};

bool Resolver::row_empty(uint64_t row) const {
  uint64_t begin = row * n_;
  if (begin >= entries_.size()) return true;
  // The entries end on a whole row, so a row that begins inside them also ends inside them.
  for (uint64_t i = begin; i < begin + n_; ++i)
    if (entries_[i]) return false;
  return true;
}

HintedResult<void> Resolver::grow_entries(uint64_t len) {
  // The limit is tested before resizing, so an absurd position gives an error instead of a huge
  // allocation.
  if (len > kMaxGridPositions) return support::err(position_too_large());
  if (len > entries_.size()) entries_.resize(len);
  return {};
}

// Guards cells outside a group that name their row. Cells that leave the row open avoid header and
// footer rows while searching, at least with their top row.
HintedResult<void> Resolver::check_cell_rows_against_groups(uint64_t y, uint64_t rowspan) const {
  // An overflowing end is clamped, which keeps the comparisons below correct; place_cell reports
  // the overflow itself later.
  uint64_t end = checked_add(y, rowspan).value_or(UINT64_MAX);
  if (!headers_.empty()) {
    // Rows past the set's words are no header rows, so a huge rowspan is
    // tested only as far as the set reaches.
    uint64_t reach = 64 + 64 * uint64_t{header_rows_.overflow_words().size()};
    for (uint64_t r = y; r < std::min(end, reach); ++r)
      if (header_rows_.contains(r))
        return support::err(hinted(text("cell would conflict with header also spanning row " + std::to_string(r)),
                                   "try moving the cell or the header"));
  }
  // Overlap test for two half-open ranges. A cell at row 2 with rowspan 3 covers 2 to 5, and a
  // footer on 4 to 5 meets it, so the message names row 4.
  if (footer_ && y < footer_->range.end && end > footer_->range.start) {
    uint64_t r = std::max(y, footer_->range.start);
    return support::err(hinted(text("cell would conflict with footer also spanning row " + std::to_string(r)),
                               "try reducing the cell's rowspan or moving the footer"));
  }
  return {};
}

// Finds the index of the cell's top-left corner, by one of four ways depending on which
// coordinates are given. The way with neither coordinate is the only one that moves an automatic
// position.
HintedResult<uint64_t> Resolver::locate_cell(const PlaceableCell& cell, RowGroupState* group) {
  auto invalid_column = [](uint64_t x) {
    return support::err(hinted(text("cell could not be placed at invalid column " + std::to_string(x))));
  };
  if (cell.x && cell.y) {
    if (*cell.x >= n_) return invalid_column(*cell.x);
    // Cells in a group are checked in expand_row_group instead, which tests the rows they would
    // add to it.
    if (!group) {
      LW_TRY_VOID(check_cell_rows_against_groups(*cell.y, cell.rowspan));
    }
    auto row_start = checked_mul(*cell.y, n_);
    if (!row_start) return support::err(position_too_large());
    auto i = checked_add(*row_start, *cell.x);
    if (!i) return support::err(position_too_large());
    // Whether the position is already taken is not tested here; place_cell does that before
    // writing.
    return *i;
  }
  if (cell.x) {
    if (*cell.x >= n_) return invalid_column(*cell.x);
    // With a column alone, the search starts at the top of the group or grid, not at the automatic
    // position, so it can fill gaps left higher up.
    uint64_t row = group ? group->first_row : 0;
    while (true) {
      auto i = checked_add_mul(*cell.x, row, n_);
      if (!i) return support::err(position_too_large());
      // With 3 columns and x = 1, the tested positions are 1, 4, 7 and so on. Rows past the
      // entries are free, so the search ends there at the latest, unless the index overflows
      // first.
      if (occupied(*i) || header_rows_.contains(row)) {
        ++row;
      } else if (in_footer(row)) {
        // Jumps over the whole footer, since testing its rows one by one would lead to the same
        // place.
        row = footer_->range.end;
      } else {
        return *i;
      }
    }
  }
  if (cell.y) {
    if (!group) {
      LW_TRY_VOID(check_cell_rows_against_groups(*cell.y, cell.rowspan));
    }
    auto row_start = checked_mul(*cell.y, n_);
    // Checking the row's last position once means the sums in the loop below cannot wrap.
    if (!row_start || !checked_add(*row_start, n_ - 1)) return support::err(position_too_large());
    for (uint64_t x = 0; x < n_; ++x)
      if (!occupied(*row_start + x)) return *row_start + x;
    return support::err(hinted(
        text("cell could not be placed in row " + std::to_string(*cell.y) + " because it was full"),
        "try specifying your cells in a different order"));
  }
  // A reference, so the update at the end reaches the group's position for a cell in a group and
  // the outer one otherwise.
  uint64_t& auto_pos = group ? group->auto_pos : auto_pos_;
  uint64_t i = auto_pos;
  while (true) {
    while (occupied(i)) ++i;
    // A hit on a header or footer moves to the start of the row after it, and the occupied test
    // runs again from there. With 3 columns and header row 1, i = 4 becomes 6.
    uint64_t row = i / n_;
    if (header_rows_.contains(row)) {
      i = (row + 1) * n_;
    } else if (in_footer(row)) {
      i = footer_->range.end * n_;
    } else {
      break;
    }
  }
  // A cell across every column moves the position past all its rows; the
  // rows below a narrower cell are skipped later through their merged
  // entries.
  std::optional<uint64_t> next =
      cell.colspan == n_ ? checked_add_mul(i, cell.colspan, cell.rowspan) : checked_add(i, cell.colspan);
  // With 3 columns, a cell at index 3 with colspan 3 and rowspan 2 moves the position to 9; with
  // colspan 2 it moves to 5.
  if (!next) return support::err(position_too_large());
  auto_pos = *next;
  return i;
}

// Works out the group's rows once the cell is added, or fails if that would take in a row already
// in use. It changes nothing; place_cell stores the result.
HintedResult<RowRange> Resolver::expand_row_group(const RowGroupState& group, uint64_t y,
                                                  uint64_t rowspan) const {
  auto fail = [&](uint64_t row) {
    return support::err(hinted(text(std::string("cell would cause ") + (group.footer ? "footer" : "header") +
                                    " to expand to non-empty row " + std::to_string(row)),
                               "try moving its cells to available rows"));
  };
  uint64_t end = y + rowspan;  // the span arithmetic was checked before
  RowRange grown = group.range ? RowRange{std::min(y, group.range->start), std::max(end, group.range->end)}
                               : RowRange{y, end};
  // The named row is the one just above the group. The subtraction cannot go below zero, as
  // first_row is greater than another row number here.
  if (grown.start < group.first_row) return fail(group.first_row - 1);
  // The rows the range gains, in increasing order; rows past the entries
  // are empty, and so is every row after them.
  auto check = [&](uint64_t from, uint64_t to) -> std::optional<uint64_t> {
    for (uint64_t r = from; r < to; ++r) {
      // Stopping at the end of the entries keeps a huge rowspan from being walked row by row.
      if (r * n_ >= entries_.size()) return std::nullopt;
      if (!row_empty(r)) return r;
    }
    return std::nullopt;
  };
  if (!group.range) {
    if (auto bad = check(grown.start, grown.end)) return fail(*bad);
  } else {
    // Rows already in the range hold the group's own cells and must not be tested again. If the
    // range is 2 to 3 and a cell lands on row 4, only rows 3 and 4 are tested.
    if (auto bad = check(grown.start, group.range->start)) return fail(*bad);
    if (auto bad = check(group.range->end, grown.end)) return fail(*bad);
  }
  return grown;
}

// Locates the cell, checks its spans, widens the group, finishes the content and then writes the
// entries. The corner must be known first, because finishing takes the cell's column and row.
SourceResult<void> Resolver::place_cell(PlaceableCell& cell, RowGroupState* group) {
  if (!group) top_level_cell_ = true;
  auto located = locate_cell(cell, group);
  if (!located) return support::err(hinted_error_at(cell.span, std::move(located).error()));
  uint64_t i = *located;
  uint64_t x = i % n_, y = i / n_;
  // Compares with the columns left, not with x + colspan, which could overflow. With 3 columns and
  // x = 2, a colspan of 2 exceeds the 1 left.
  if (cell.colspan > n_ - x)
    return support::err(hinted_error_at(cell.span, hinted("cell's colspan would cause it to exceed the available column(s)",
                                                          "try placing the cell in another position or reducing its colspan")));
  // Index of the leftmost position in the cell's last row. With 3 columns, a cell at 1 spanning 2
  // by 2 gives 4 here and 5 as its bottom right. Both spans must be at least 1, or the
  // subtractions wrap.
  auto last_row_start = checked_add_mul(i, n_, cell.rowspan - 1);
  auto bottom_right = last_row_start ? checked_add(*last_row_start, cell.colspan - 1) : std::nullopt;
  if (!bottom_right)
    return support::err(hinted_error_at(cell.span, hinted("cell would span an exceedingly large position",
                                                          "try reducing the cell's rowspan or colspan")));
  if (group) {
    auto range = expand_row_group(*group, y, cell.rowspan);
    if (!range) return support::err(hinted_error_at(cell.span, std::move(range).error()));
    group->range = *range;
    // The first time the group's position has moved, the number of lines seen so far is noted.
    // Lines collected later follow a cell and keep their own row.
    if (!group->pending_at_first_advance && group->auto_pos > group->start_index)
      group->pending_at_first_advance = hlines_.size();
  }
  CellContext context;
  if (group)
    context = group->footer ? CellContext{CellRole::Footer, 1} : CellContext{CellRole::Header, group->level};
  else
    context = CellContext{CellRole::Data, 1};
  // The content is moved out here, so it must not be read from the cell afterwards.
  LW_TRY(Cell finished, finisher_.finish_cell(std::move(cell.content), x, y, cell.rowspan, context));
  finished.colspan = cell.colspan;
  finished.rowspan = cell.rowspan;
  if (*bottom_right >= entries_.size()) {
    // Growing to a whole number of rows keeps the length a multiple of n_. With 3 columns and a
    // bottom right of 4, the needed length 5 becomes 6.
    auto len = round_up(*last_row_start + cell.colspan, n_);  // bottom_right + 1, so no overflow
    if (!len) return support::err(hinted_error_at(cell.span, position_too_large()));
    if (auto grown = grow_entries(*len); !grown) return support::err(hinted_error_at(cell.span, std::move(grown).error()));
  }
  auto second = [&](const char* what, uint64_t cx, uint64_t cy, const char* hint) {
    return support::err(hinted_error_at(
        cell.span, hinted(text(std::string(what) + " at column " + std::to_string(cx) + ", row " + std::to_string(cy)), hint)));
  };
  // Reached when both coordinates name a taken position. Without this test the earlier cell would
  // be overwritten.
  if (entries_[i]) return second("attempted to place a second cell", x, y, "try specifying your cells in a different order");
  entries_[i] = GridEntry(std::move(finished));
  if (group && !cell.x && !cell.y) group->auto_mark = true;
  // Covers the rest of the cell's area with merged entries. The bottom right was computed and the
  // entries grown to hold it, so each index here is in range.
  for (uint64_t dy = 0; dy < cell.rowspan; ++dy) {
    for (uint64_t dx = 0; dx < cell.colspan; ++dx) {
      if (dx == 0 && dy == 0) continue;
      uint64_t j = i + dy * n_ + dx;
      if (entries_[j])
        return second("cell would span a previously placed cell", x + dx, y + dy,
                      "try specifying your cells in a different order or reducing the cell's rowspan or colspan");
      // Each merged entry stores the index of the cell's top-left corner, so the owner can be
      // found from any position it covers.
      entries_[j] = GridEntry(Merged{i});
    }
  }
  return {};
}

// Records a line for later placement. A line without an index takes its place from the automatic
// position at this moment, so it must be collected in order with the cells around it.
SourceResult<void> Resolver::collect_line(LineItem& line, RowGroupState* group) {
  uint64_t& p = group ? group->auto_pos : auto_pos_;
  if (line.horizontal) {
    PendingHLine pending{line, 0, !line.index};
    if (line.index) {
      pending.y = *line.index;
    } else if (p % n_ != 0) {
      // In the middle of a row the line goes below that row. With 3 columns and p = 4, row 1 is
      // being filled and y becomes 2.
      pending.y = (p - 1) / n_ + 1;
    } else {
      // Rows made only of merged positions belong to the cells above, so
      // the line goes below them.
      auto all_merged = [&](uint64_t from) {
        // Reads a full row without a bounds test; the loop below calls it only if the row lies
        // within the entries.
        for (uint64_t k = from; k < from + n_; ++k)
          if (!entries_[k] || !std::holds_alternative<Merged>(*entries_[k])) return false;
        return true;
      };
      while (p + n_ <= entries_.size() && all_merged(p)) p += n_;
      // Since p is a reference, skipping the rows moved the automatic position too. With 2 columns
      // and two cells of rowspan 2 in row 0, p goes from 2 to 4 and y is 2.
      pending.y = p / n_;
    }
    if (line.end && *line.end < line.start)
      return support::err(error_at(line.span, "line cannot end before it starts"));
    hlines_.push_back(std::move(pending));
    return {};
  }
  // A line before any automatic cell goes to the start border; otherwise it goes to the right of
  // the last position passed. With 3 columns, p = 2 gives x = 2, and p = 3 gives x = 3, the end
  // border, not 0.
  uint64_t start_index = group ? group->start_index : 0;
  PendingVLine pending{line, 0};
  if (line.index)
    pending.x = *line.index;
  else
    pending.x = p <= start_index ? 0 : (p - 1) % n_ + 1;
  if (line.end && *line.end < line.start)
    return support::err(error_at(line.span, "line cannot end before it starts"));
  vlines_.push_back(std::move(pending));
  return {};
}

SourceResult<void> Resolver::place_item(GridItem& item, RowGroupState* group) {
  if (auto* cell = std::get_if<PlaceableCell>(&item)) return place_cell(*cell, group);
  return collect_line(std::get<LineItem>(item), group);
}

// Places a header or footer as a small grid of its own, starting on a fresh row. Its items go
// through place_item with the group's state, and close_group then records the rows it took.
SourceResult<void> Resolver::walk_group(RowGroupChild& child) {
  // Tested before anything is placed, so in_footer has a single range to consider.
  if (child.footer && footer_) return support::err(error_at(child.span, "cannot have more than one footer"));
  RowGroupState group;
  group.footer = child.footer;
  group.level = child.footer ? 1 : child.level;
  group.repeat = child.repeat;
  group.span = child.span;
  auto start = round_up(auto_pos_, n_);
  if (!start) return support::err(error_at(child.span, "cell position too large"));
  // With 3 columns and an automatic position of 4, the start is 6 and the row is 2. The loop below
  // then moves past rows already in use and ends, because rows past the entries count as empty.
  uint64_t row = *start / n_;
  while (!row_empty(row)) ++row;
  group.first_row = row;
  group.start_index = row * n_;
  group.auto_pos = group.start_index;
  group.pending_at_start = hlines_.size();
  for (GridItem& item : child.items) {
    LW_TRY_VOID(place_item(item, &group));
  }
  return close_group(group);
}

// Settles the group's rows, corrects its leading lines, moves the outer position and publishes the
// rows, so that later children avoid them.
SourceResult<void> Resolver::close_group(RowGroupState& group) {
  if (!group.range) {
    // An empty group still takes one row, holding one empty cell.
    group.auto_pos = group.start_index;
    // start_index begins a row, so adding n_ keeps the entries a whole number of rows.
    auto len = checked_add(group.start_index, n_);
    if (!len) return support::err(error_at(group.span, "cell position too large"));
    if (auto grown = grow_entries(*len); !grown) return support::err(hinted_error_at(group.span, std::move(grown).error()));
    CellContext context = group.footer ? CellContext{CellRole::Footer, 1} : CellContext{CellRole::Header, 1};
    LW_TRY(Cell finished, finisher_.finish_cell(finisher_.new_default_cell(), 0, group.first_row, 1, context));
    finished.colspan = 1;
    finished.rowspan = 1;
    entries_[group.start_index] = GridEntry(std::move(finished));
    group.range = RowRange{group.first_row, group.first_row + 1};
    // Marks the row as used automatically, so the outer position moves past it.
    group.auto_mark = true;
  }
  // Automatic lines ahead of the first automatic cell belong on top of the group. Their y was
  // worked out from first_row, but cells with fixed rows may have made the range begin lower.
  size_t until = group.pending_at_first_advance.value_or(hlines_.size());
  for (size_t k = group.pending_at_start; k < until; ++k)
    if (hlines_[k].auto_y) hlines_[k].y = group.range->start;
  // A group whose cells all name a coordinate leaves the outer position alone, so later cells can
  // still fill the rows above it.
  if (group.auto_mark) auto_pos_ = group.range->end * n_;
  if (group.footer) {
    footer_ = CompletedFooter{group.span, *group.range, group.repeat};
  } else {
    headers_.push_back(CompletedHeader{*group.range, group.level, group.repeat});
    // Header rows go into the set because there may be many headers; the single footer is tested
    // by its range.
    for (uint64_t r = group.range->start; r < group.range->end; ++r) utils::inline_bit_set_insert(header_rows_, r);
  }
  return {};
}

// Returns the entries with no empty slot left: holes, and the extra positions at the end, get
// default cells. Cells are moved out of entries_, so placement must be over by now.
SourceResult<std::vector<GridEntry>> Resolver::finish_entries(uint64_t extra) {
  std::vector<GridEntry> out;
  uint64_t total = entries_.size() + extra;
  out.reserve(total);
  for (uint64_t i = 0; i < total; ++i) {
    if (i < entries_.size() && entries_[i]) {
      out.push_back(std::move(*entries_[i]));
      continue;
    }
    // The column and row follow from the index: with 3 columns, i = 7 is column 1 of row 2.
    LW_TRY(Cell finished, finisher_.finish_cell(finisher_.new_default_cell(), i % n_, i / n_, 1, CellContext{}));
    finished.colspan = 1;
    finished.rowspan = 1;
    out.push_back(std::move(finished));
  }
  return out;
}

void add_line(std::vector<std::vector<Line>>& lists, Line line) {
  // The list grows to reach the index, leaving empty lists between. place_lines has checked the
  // index first, so there are at most rows + 1 or n_ + 1 lists.
  if (lists.size() <= line.index) lists.resize(line.index + 1);
  lists[line.index].push_back(std::move(line));
}

// Checks the pending lines against the final grid size and sorts them by index. An index equal to
// the row or column count is valid and means the closing border.
SourceResult<void> Resolver::place_lines(uint64_t rows, std::vector<std::vector<Line>>& hlines,
                                         std::vector<std::vector<Line>>& vlines) {
  for (PendingHLine& p : hlines_) {
    if (p.y > rows)
      return support::err(error_at(p.line.span, text("cannot place horizontal line at invalid row " + std::to_string(p.y))));
    // Nothing lies below the bottom border, so asking for its far side is an error.
    if (p.y == rows && p.line.position == LineEdge::After)
      return support::err(hinted_error_at(
          p.line.span, hinted(text("cannot place horizontal line at the 'bottom' position of the bottom border (y = " +
                                   std::to_string(p.y) + ")"),
                              "set the line's position to 'top' or place it at a smaller 'y' index")));
    Line line{p.y, p.line.start, p.line.end, std::move(p.line.stroke), LineEdge::Before};
    if (p.line.position == LineEdge::After) {
      // With a gutter, below row y and above row y + 1 are two places, so the side is kept.
      // Without one, or below the last row, they are the same place. With 4 rows, a line after row
      // 1 becomes index 2 without a gutter and stays 1 with it.
      if (has_gutter_ && p.y + 1 != rows)
        line.position = LineEdge::After;
      else
        line.index = p.y + 1;
    }
    add_line(hlines, std::move(line));
  }
  for (PendingVLine& p : vlines_) {
    if (p.x > n_)
      return support::err(error_at(p.line.span, text("cannot place vertical line at invalid column " + std::to_string(p.x))));
    if (p.x == n_ && p.line.position == LineEdge::After)
      return support::err(hinted_error_at(
          p.line.span, hinted(text("cannot place vertical line at the 'end' position of the end border (x = " +
                                   std::to_string(p.x) + ")"),
                              "set the line's position to 'start' or place it at a smaller 'x' index")));
    Line line{p.x, p.line.start, p.line.end, std::move(p.line.stroke), LineEdge::Before};
    if (p.line.position == LineEdge::After) {
      // The same rule as for rows, with the last column in place of the last row.
      if (has_gutter_ && p.x + 1 != n_)
        line.position = LineEdge::After;
      else
        line.index = p.x + 1;
    }
    add_line(vlines, std::move(line));
  }
  return {};
}

SourceResult<std::optional<Repeatable<Footer>>> Resolver::finish_row_groups(
    uint64_t rows, std::vector<Repeatable<Header>>& headers) {
  // Headers were stored in source order, which need not be row order: one with cells fixed to row
  // 5 can be followed by one that starts at row 0. The neighbour tests below need row order.
  std::sort(headers_.begin(), headers_.end(),
            [](const CompletedHeader& a, const CompletedHeader& b) { return a.range.start < b.range.start; });
  std::vector<bool> short_lived(headers_.size(), false);
  // Goes from the bottom up, keeping the level of the nearest lower header that is not
  // short-lived. A header is short-lived if it touches what follows and its level is at least that
  // floor. For a level 2 header directly above a level 1 header with data below, the lower sets
  // the floor to 1 and the upper is short-lived; with the levels swapped, neither is.
  uint32_t floor = 0;
  for (size_t k = headers_.size(); k-- > 0;) {
    uint64_t next = k + 1 < headers_.size() ? headers_[k + 1].range.start : footer_ ? footer_->range.start : rows;
    if (headers_[k].range.end == next && headers_[k].level >= floor)
      short_lived[k] = true;
    else
      floor = headers_[k].level;
  }
  headers.reserve(headers_.size());
  for (size_t k = 0; k < headers_.size(); ++k) {
    TrackRange range{headers_[k].range.start, headers_[k].range.end};
    // Row r becomes track 2r, and the range takes in the gutter below the header, except at the
    // end of the grid. With 3 rows, 0 to 1 becomes 0 to 2, and 0 to 3 becomes 0 to 5. The test for
    // zero rows avoids a wrapping subtraction.
    if (has_gutter_) range = {2 * range.start, std::min(2 * range.end, rows == 0 ? 0 : 2 * rows - 1)};
    headers.push_back({Header{range, headers_[k].level, short_lived[k]}, headers_[k].repeat});
  }
  if (!footer_) return std::optional<Repeatable<Footer>>();
  // Checked only now, because cells placed after the footer may have added rows below it.
  if (footer_->range.end != rows) return support::err(error_at(footer_->span, "footer must end at the last row"));
  Footer footer{footer_->range.start, footer_->range.end, 1};
  if (has_gutter_) {
    // No gutter follows the last row. With 4 rows, a footer on row 3 ends at 7 and starts at 5,
    // taking in the gutter above it. If a header ends right there, it already holds that gutter,
    // and the footer starts at 6.
    footer.end = footer.end == 0 ? 0 : 2 * footer.end - 1;
    uint64_t start = footer.start;
    if (!headers.empty() && headers.back().inner.range.end == 2 * start)
      footer.start = 2 * start;
    else
      footer.start = start == 0 ? 0 : 2 * start - 1;
  }
  return std::optional<Repeatable<Footer>>(Repeatable<Footer>{footer, footer_->repeat && top_level_cell_});
}

// Runs the steps in an order they depend on: the row count is known only once the entries are
// finished, and both lines and row groups are checked against it.
SourceResult<CellGrid> Resolver::run() {
  has_gutter_ = !in_.column_gutter.empty() || !in_.row_gutter.empty();
  // A first guess of one position per child, used for capacity alone; spans and coordinates can
  // still grow the entries beyond it.
  auto reserved = round_up(in_.children.size(), n_);
  if (!reserved) return support::err(error_at(in_.span, "too many cells or lines were given"));
  entries_.reserve(std::min(*reserved, kMaxGridPositions));
  for (ResolverChild& child : in_.children) {
    if (auto* group = std::get_if<RowGroupChild>(&child)) {
      LW_TRY_VOID(walk_group(*group));
    } else if (auto* cell = std::get_if<PlaceableCell>(&child)) {
      LW_TRY_VOID(place_cell(*cell, nullptr));
    } else {
      LW_TRY_VOID(collect_line(std::get<LineItem>(child), nullptr));
    }
  }
  // Explicit row tracks set a minimum height. With 3 columns, 4 tracks and 6 entries placed, 6
  // more positions are added.
  auto total = checked_mul(n_, in_.rows.size());
  if (!total || *total > kMaxGridPositions) return support::err(error_at(in_.span, "too many rows were specified"));
  uint64_t extra = *total > entries_.size() ? *total - entries_.size() : 0;
  LW_TRY(std::vector<GridEntry> entries, finish_entries(extra));
  // Rounds up to whole rows; for an empty grid it gives 0.
  uint64_t rows = (entries.size() + n_ - 1) / n_;
  std::vector<std::vector<Line>> hlines, vlines;
  LW_TRY_VOID(place_lines(rows, hlines, vlines));
  std::vector<Repeatable<Header>> headers;
  LW_TRY(std::optional<Repeatable<Footer>> footer, finish_row_groups(rows, headers));
  return build_cell_grid(std::move(entries), in_.columns, in_.rows, in_.column_gutter, in_.row_gutter,
                         std::move(vlines), std::move(hlines), std::move(headers), std::move(footer));
}

}  // namespace

// The input is taken by value because the Resolver refers to it and moves cells out of it; it
// lives until run has returned.
SourceResult<CellGrid> resolve_cell_grid(ResolverInput input, CellFinisher& finisher) {
  return Resolver(input, finisher).run();
}

// Adds a trace entry naming the element to each error that cannot be shown to lie inside the
// element's own source text.
DiagList trace_grid_errors(EngineContext& engine, DiagList errors, std::string_view name, SpanBits span) {
  syntax::SourceLookup lookup = [&](syntax::FileId id) -> std::optional<syntax::SourceFile> {
    if (!engine.world) return std::nullopt;
    return world_source(*engine.world, id);
  };
  syntax::Span elem_span = syntax::Span::from_raw(span);
  auto elem_range = syntax::span_byte_range(lookup, elem_span);
  // If the element has no source range there is nothing to compare with, so the errors go back
  // unchanged.
  if (!elem_range) return errors;
  for (Diagnostic& d : errors.make_mut()) {
    syntax::Span s = syntax::Span::from_raw(d.span);
    auto range = syntax::span_byte_range_with(lookup, s, syntax::SubRange{d.sub_range});
    // Ranges are offsets within a file, so they mean something together only if both spans share a
    // file id. An error whose own range cannot be found fails this test and gets the trace entry.
    if (range && s.id() == elem_span.id() && elem_range->start <= range->start && range->end <= elem_range->end)
      continue;
    d.trace.push_back(TraceEntry{0, Str(name), span});
  }
  return errors;
}

}  // namespace orvel::library
