// Strokes and fills, drawn into each finished region once every row is
// placed. A line's stroke at a track comes from the cells on either side
// (the grid's stroke carried by the cells, or a cell's own override) and
// from the user's lines, which win; lines are cut where a merged cell
// crosses them, joined into runs of equal stroke and priority, and sorted
// so that thicker and more important lines lie on top. Fills and lines go
// behind the cells' contents.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "grid_layout.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::layout::grid {

using namespace library;

namespace {

enum class LinePriority : uint8_t { GridDefault = 0, CellOverride = 1, UserLine = 2 };

struct LineRun {
  ResolvedStroke stroke;
  double offset = 0;
  double length = 0;
  LinePriority priority = LinePriority::GridDefault;
};

struct DrawnLine {
  double thickness = 0;
  LinePriority priority = LinePriority::GridDefault;
  Point pos;
  FrameItem item;
};

// The stroke a line draws at one track, with its priority; none when
// `stroke()` is null. Mostly one of the cells' own strokes, which is
// pointed at rather than held: a count taken and dropped per track costs
// more than the rest of the track's steps.
class TrackStroke {
 public:
  TrackStroke() = default;
  static TrackStroke borrowed(const ResolvedStroke& stroke, LinePriority priority) {
    TrackStroke t;
    t.borrowed_ = &stroke;
    t.priority_ = priority;
    return t;
  }
  static TrackStroke owned(ResolvedStroke stroke, LinePriority priority) {
    TrackStroke t;
    t.owned_ = std::move(stroke);
    t.priority_ = priority;
    return t;
  }

  const ResolvedStroke* stroke() const {
    if (borrowed_) return borrowed_;
    return owned_ && *owned_ ? &*owned_ : nullptr;
  }
  LinePriority priority() const { return priority_; }

 private:
  const ResolvedStroke* borrowed_ = nullptr;
  // Optional so that the borrowing tracks, nearly all, drop no count.
  std::optional<ResolvedStroke> owned_;
  LinePriority priority_ = LinePriority::GridDefault;
};
// The user lines at a track: absent when none applies, else a stroke or
// null (a line of none, which removes strokes).
using UserStroke = std::optional<ResolvedStroke>;

// The side of a missing cell: one for all, so no track drops a count for it.
const ResolvedStroke kNoStroke;

// The cell positions a region's lines and fills ask about, each looked up in
// the grid once: every line asks for the cells on both of its sides, so a
// position is asked for about five times. A row is filled when first asked
// for; a position outside the grid goes to the grid itself, which stops.
class RegionCells {
 public:
  RegionCells(const CellGrid& g, size_t rows_expected)
      : g_(g), cols_(g.cols.size()), row_at_(g.rows.size(), kUnseen) {
    slots_.reserve(rows_expected * cols_);
  }

  // As `cell_grid_parent_of`.
  std::optional<GridPosition> parent(size_t x, size_t y) {
    if (x >= cols_ || y >= row_at_.size()) return cell_grid_parent_of(g_, x, y);
    return slots_[row(y) + x].parent;
  }

  // The cell whose area holds the position, if any.
  const Cell* covering(size_t x, size_t y) {
    if (x >= cols_ || y >= row_at_.size()) {
      std::optional<GridPosition> p = cell_grid_parent_of(g_, x, y);
      return p ? cell_grid_cell_at(g_, p->x, p->y) : nullptr;
    }
    return slots_[row(y) + x].cell;
  }

  // One row, found once for the several of its positions a line asks
  // about. Holds the row's place among the slots, which later rows filled
  // do not move.
  class Row {
   public:
    std::optional<GridPosition> parent(size_t x) const {
      if (first_ == kUnseen || x >= cells_->cols_) return cells_->parent(x, y_);
      return cells_->slots_[first_ + x].parent;
    }
    const Cell* covering(size_t x) const {
      if (first_ == kUnseen || x >= cells_->cols_) return cells_->covering(x, y_);
      return cells_->slots_[first_ + x].cell;
    }

   private:
    friend class RegionCells;
    Row(RegionCells* cells, size_t y, size_t first) : cells_(cells), y_(y), first_(first) {}
    RegionCells* cells_;
    size_t y_;
    size_t first_;
  };
  Row row_of(size_t y) { return Row(this, y, y < row_at_.size() ? row(y) : kUnseen); }

 private:
  struct Slot {
    std::optional<GridPosition> parent;
    const Cell* cell = nullptr;
  };
  static constexpr size_t kUnseen = SIZE_MAX;

  // The index of the row's first slot.
  size_t row(size_t y) {
    const size_t at = row_at_[y];
    return at != kUnseen ? at : fill_row(y);
  }

  [[gnu::noinline]] size_t fill_row(size_t y) {
    const size_t at = row_at_[y] = slots_.size();
    for (size_t x = 0; x < cols_; ++x) slots_.push_back(slot(x, y));
    return at;
  }

  Slot slot(size_t x, size_t y) const {
    // Without gutters the entries are the tracks, row by row: a cell's own
    // entry is read once, where the grid's lookups would find it twice.
    if (!g_.has_gutter) {
      const size_t index = y * cols_ + x;
      if (index >= g_.entries.size()) return Slot{};
      if (const Cell* own = std::get_if<Cell>(&g_.entries[index]))
        return Slot{GridPosition{x, y}, own};
    }
    std::optional<GridPosition> p = cell_grid_parent_of(g_, x, y);
    return Slot{p, p ? cell_grid_cell_at(g_, p->x, p->y) : nullptr};
  }

  const CellGrid& g_;
  size_t cols_;
  std::vector<size_t> row_at_;
  std::vector<Slot> slots_;
};

// Neighbouring cells mostly carry the same stroke, or one whose every part
// is set: then the fold takes nothing and the inner stroke is kept as it is
// shared, with no new one per track.
ResolvedStroke fold_shared_stroke(const ResolvedStroke& inner, const ResolvedStroke& outer) {
  if (inner == outer) return inner;
  AbsStroke folded = inner->stroke;
  if (!fold_stroke_into(folded, outer->stroke)) return inner;
  return share_abs_stroke(std::move(folded));
}

UserStroke user_stroke_at(const CellGrid& g, size_t track, const std::vector<const Line*>& lines) {
  const size_t factor = g.has_gutter ? 2 : 1;
  UserStroke out;
  for (const Line* line : lines) {
    if (line->start * factor > track) continue;
    if (line->end) {
      const size_t end = g.has_gutter ? 2 * *line->end - 1 : *line->end;
      if (track >= end) continue;
    }
    if (!out || !line->stroke || !*out) {
      // The first line, a later none (which wins), or a stroke over none.
      out = line->stroke;
    } else {
      out = fold_shared_stroke(line->stroke, *out);
    }
  }
  return out;
}

template <class StrokeAt>
std::vector<LineRun> line_runs(const CellGrid& g, const std::vector<std::pair<size_t, double>>& tracks,
                               const std::vector<const Line*>& lines, StrokeAt&& stroke_at) {
  std::vector<LineRun> runs;
  std::optional<LineRun> open;
  double offset = 0;
  for (const auto& [track, size] : tracks) {
    // Most lines have no user line at all: no call per track for them.
    const UserStroke user = lines.empty() ? UserStroke() : user_stroke_at(g, track, lines);
    const TrackStroke s = stroke_at(track, user);
    if (const ResolvedStroke* stroke = s.stroke()) {
      // Runs mostly continue with the very stroke they hold: no call for those.
      if (open && open->priority == s.priority() &&
          (open->stroke == *stroke || resolved_stroke_eq(open->stroke, *stroke))) {
        open->length += size;
      } else {
        if (open) runs.push_back(std::move(*open));
        open = LineRun{*stroke, offset, size, s.priority()};
      }
    } else if (open) {
      runs.push_back(std::move(*open));
      open.reset();
    }
    offset += size;
  }
  if (open) runs.push_back(std::move(*open));
  return runs;
}

// The user's stroke folded over the cells' `result`.
TrackStroke fold_over(ResolvedStroke result, const UserStroke& user, LinePriority priority) {
  if (user) result = fold_shared_stroke(*user, result);
  return TrackStroke::owned(std::move(result), priority);
}

LinePriority priority_of(const UserStroke& user, bool a_overrides, bool b_overrides) {
  if (user) return LinePriority::UserLine;
  if (a_overrides || b_overrides) return LinePriority::CellOverride;
  return LinePriority::GridDefault;
}

// The two cells' strokes folded, `preferred` first, then the user's stroke
// over them. The sides are read where the cells keep them (as is `user`,
// which outlives the result); only a stroke folded afresh is held.
TrackStroke folded_stroke(const ResolvedStroke& preferred, const ResolvedStroke& other,
                          const UserStroke& user, LinePriority priority) {
  if (user && !*user) return {};  // a user line of none removes the line
  const ResolvedStroke* cells = preferred ? &preferred : other ? &other : nullptr;
  if (preferred && other && preferred != other) {
    ResolvedStroke folded = fold_shared_stroke(preferred, other);
    if (folded != preferred) return fold_over(std::move(folded), user, priority);
  }
  if (!user) return cells ? TrackStroke::borrowed(*cells, priority) : TrackStroke();
  if (!cells) return TrackStroke::borrowed(*user, priority);
  return fold_over(*cells, user, priority);
}

// As `folded_stroke`, with the case of nearly every track in line: no user
// line, and the cells carry one stroke or only one of them any.
[[gnu::always_inline]] inline TrackStroke final_stroke(const ResolvedStroke& preferred,
                                                       const ResolvedStroke& other,
                                                       const UserStroke& user,
                                                       LinePriority priority) {
  if (user || (preferred && other && preferred != other))
    return folded_stroke(preferred, other, user, priority);
  const ResolvedStroke* cells = preferred ? &preferred : other ? &other : nullptr;
  return cells ? TrackStroke::borrowed(*cells, priority) : TrackStroke();
}

TrackStroke vertical_line_stroke(const CellGrid& g, RegionCells& cells, size_t x, size_t y,
                                 const UserStroke& user) {
  const size_t cols = g.cols.size();
  const RegionCells::Row row = cells.row_of(y);
  if (x > 0 && x < cols) {
    std::optional<GridPosition> parent = row.parent(x);
    if (parent && parent->x < x) return {};  // a merged cell crosses the line
  }
  const ResolvedStroke* left = &kNoStroke;
  const ResolvedStroke* right = &kNoStroke;
  bool left_over = false, right_over = false;
  if (x > 0)
    if (const Cell* c = row.covering(x - 1)) {
      left = &c->stroke.right;
      left_over = c->stroke_overridden.right;
    }
  if (x < cols)
    if (const Cell* c = row.covering(x)) {
      right = &c->stroke.left;
      right_over = c->stroke_overridden.left;
    }
  const LinePriority priority = priority_of(user, left_over, right_over);
  const bool left_first = left_over && !right_over;
  return left_first ? final_stroke(*left, *right, user, priority)
                    : final_stroke(*right, *left, user, priority);
}

// What a horizontal line reads of the rows beside it, the same at every
// column: the row it may be crossed in, the rows whose strokes meet there
// (a border's when the line ends a continued region) and the precedence
// the region gives the upper one.
struct HorizontalLine {
  size_t y = 0;
  bool use_top_border = false;
  bool use_bottom_border = false;
  bool top_by_place = false;  // the top border, or below repeated headers
  bool from_footer = false;
  std::optional<RegionCells::Row> at, above, below;
};

HorizontalLine horizontal_line(const CellGrid& g, RegionCells& cells, std::optional<size_t> top,
                               std::optional<size_t> header_end, bool in_last_region, size_t y) {
  const size_t rows = g.rows.size();
  HorizontalLine line;
  line.y = y;
  if (y > 0 && y < rows) line.at = cells.row_of(y);
  line.use_top_border = !top && y != 0;
  const std::optional<size_t> top_row = line.use_top_border ? std::optional<size_t>(0) : top;
  if (top_row && *top_row < rows) line.above = cells.row_of(*top_row);
  line.use_bottom_border = !in_last_region && (!top || *top + 1 != rows) && y == rows;
  const size_t bottom_row = line.use_bottom_border ? rows - 1 : y;
  if (bottom_row < rows) line.below = cells.row_of(bottom_row);
  const bool from_header = header_end && top && *top < *header_end && y > *header_end;
  line.top_by_place = line.use_top_border || from_header;
  line.from_footer = footer_repeats(g) && top.value_or(0) + 1 < g.footer->inner.start &&
                     y >= g.footer->inner.start;
  return line;
}

TrackStroke horizontal_line_stroke(const std::vector<PlacedRow>& placed,
                                   const HorizontalLine& line, size_t x, const UserStroke& user) {
  if (line.at) {
    std::optional<GridPosition> parent = line.at->parent(x);
    if (parent && parent->y < line.y) {
      // Crossed by a merged cell, unless the cell's rows above y lie in an
      // earlier region.
      size_t first = line.y;
      for (const PlacedRow& r : placed)
        if (r.y >= parent->y) {
          first = r.y;
          break;
        }
      if (first < line.y) return {};
    }
  }
  const ResolvedStroke* top_stroke = &kNoStroke;
  const ResolvedStroke* bottom_stroke = &kNoStroke;
  bool top_over = false, bottom_over = false;
  if (line.above)
    if (const Cell* c = line.above->covering(x)) {
      top_stroke = line.use_top_border ? &c->stroke.top : &c->stroke.bottom;
      top_over = line.use_top_border ? c->stroke_overridden.top : c->stroke_overridden.bottom;
    }
  if (line.below)
    if (const Cell* c = line.below->covering(x)) {
      bottom_stroke = line.use_bottom_border ? &c->stroke.bottom : &c->stroke.top;
      bottom_over =
          line.use_bottom_border ? c->stroke_overridden.bottom : c->stroke_overridden.top;
    }
  const LinePriority priority = priority_of(user, top_over, bottom_over);
  const bool top_first = !line.use_bottom_border && !line.from_footer &&
                         (line.top_by_place || (top_over && !bottom_over));
  return top_first ? final_stroke(*top_stroke, *bottom_stroke, user, priority)
                   : final_stroke(*bottom_stroke, *top_stroke, user, priority);
}

size_t user_line_index(const CellGrid& g, size_t track, size_t count) {
  if (!g.has_gutter) return track;
  return track == count ? track / 2 + 1 : track / 2;
}

LineEdge expected_edge(const CellGrid& g, size_t track, size_t count) {
  return g.has_gutter && track % 2 == 1 && track != count ? LineEdge::After : LineEdge::Before;
}

void append_lines(const std::vector<std::vector<Line>>& groups, size_t index, LineEdge edge,
                  std::vector<const Line*>& out) {
  if (index >= groups.size()) return;
  for (const Line& l : groups[index])
    if (l.position == edge) out.push_back(&l);
}

// Frame items never change a shape, so a region's equal shapes are one
// shared shape: a table's rows draw the same line and the same fill over
// and over. Only the last shape of each kind is remembered, which is what
// a run of equal rows or columns meets.
class LastLine {
 public:
  DrawnLine entry(const LineRun& run, Point pos, bool vertical) {
    if (!shape_ || run.stroke.get() != stroke_.get() || run.length != length_ ||
        vertical != vertical_) {
      FixedStroke fixed = fix_stroke(run.stroke->stroke, FixedStroke{});
      thickness_ = fixed.thickness;
      shape_ = make_rc<Shape>();
      shape_->geometry.kind = Geometry::Kind::Line;
      shape_->geometry.line_to =
          vertical ? Point{0, run.length + thickness_} : Point{run.length + thickness_, 0};
      shape_->stroke = std::move(fixed);
      stroke_ = run.stroke;
      length_ = run.length;
      vertical_ = vertical;
    }
    const double t = thickness_;
    const Point at = vertical ? Point{pos.x, pos.y - t / 2} : Point{pos.x - t / 2, pos.y};
    return DrawnLine{t, run.priority, at, FrameItem::shape(Rc<Shape>(shape_))};
  }

 private:
  Rc<Shape> shape_;
  // Compared by identity: one shared stroke fixes to one stroke. Held, not
  // only pointed at: a run's stroke may be folded afresh and freed with its
  // track's runs, and a new stroke made at the same address must not match.
  ResolvedStroke stroke_;
  double length_ = 0;
  double thickness_ = 0;
  bool vertical_ = false;
};

// Equal to the last fill in every bit, so that sharing cannot change what
// is drawn: colours by their exact components, gradients and tilings by
// identity.
bool same_paint(const Paint& a, const Paint& b) {
  if (a.kind() != b.kind()) return false;
  if (const Color* c = a.color()) {
    const Color& d = *b.color();
    return c->kind == ColorKind::Process && d.kind == ColorKind::Process &&
           c->process.space == d.process.space &&
           std::memcmp(c->process.c, d.process.c, sizeof c->process.c) == 0;
  }
  if (const auto* g = a.gradient()) return g->get() == b.gradient()->get();
  return a.tiling()->get() == b.tiling()->get();
}

class LastFill {
 public:
  FrameItem item(Size size, const Paint& paint) {
    if (!shape_ || std::memcmp(&size, &shape_->geometry.rect, sizeof size) != 0 ||
        !same_paint(paint, *shape_->fill)) {
      shape_ = make_rc<Shape>();
      shape_->geometry.kind = Geometry::Kind::Rect;
      shape_->geometry.rect = size;
      shape_->fill = paint;
    }
    return FrameItem::shape(Rc<Shape>(shape_));
  }

 private:
  Rc<Shape> shape_;
};

void draw_region(const GridLayoutState& s, Frame& frame, const std::vector<PlacedRow>& placed,
                 const RegionHeaderInfo* info, bool last_region) {
  const CellGrid& g = s.g();
  const size_t cols = g.cols.size(), rows = g.rows.size();
  std::vector<DrawnLine> lines;
  LastLine last_line;
  // The placed rows, and the top and bottom rows the borders may read.
  RegionCells cells(g, placed.size() + 2);

  std::vector<std::pair<size_t, double>> row_tracks;
  for (const PlacedRow& r : placed) row_tracks.emplace_back(r.y, r.height);
  double dx = 0;
  for (size_t x = 0; x <= cols; ++x) {
    double at = x == cols ? s.grid_width : dx;
    if (s.right_to_left) at = s.grid_width - at;
    std::vector<const Line*> users;
    append_lines(g.vlines, user_line_index(g, x, cols), expected_edge(g, x, cols), users);
    for (const LineRun& run : line_runs(g, row_tracks, users, [&](size_t y, const UserStroke& u) {
           return vertical_line_stroke(g, cells, x, y, u);
         }))
      lines.push_back(last_line.entry(run, Point{at, run.offset}, true));
    if (x < cols) dx += s.column_widths[x];
  }

  std::vector<std::pair<size_t, double>> col_tracks;
  for (size_t x = 0; x < cols; ++x) col_tracks.emplace_back(x, s.column_widths[x]);
  std::optional<size_t> prev;
  double dy = 0;
  for (size_t k = 0; k <= placed.size(); ++k) {
    const size_t y = k < placed.size() ? placed[k].y : rows;
    std::optional<size_t> header_end;
    if (info && prev && k == info->repeated_row_count) header_end = info->repeated_header_end_row;
    std::vector<const Line*> users;
    if (prev && *prev + 1 != y && (!header_end || *prev + 1 != *header_end))
      append_lines(g.hlines, user_line_index(g, *prev + 1, rows),
                   expected_edge(g, *prev + 1, rows), users);
    append_lines(g.hlines, user_line_index(g, y, rows), expected_edge(g, y, rows), users);
    if (!prev && y != 0) append_lines(g.hlines, 0, LineEdge::Before, users);
    if (header_end && prev) {
      const Sizing& above = g.rows[*prev];
      const bool zero_gutter = above.kind == Sizing::Kind::Rel && above.rel.ratio.v == 0 &&
                               above.rel.len.abs == 0 && above.rel.len.em == 0;
      if (!g.has_gutter || zero_gutter)
        append_lines(g.hlines, user_line_index(g, *header_end, rows),
                     expected_edge(g, *header_end, rows), users);
    }
    const HorizontalLine line = horizontal_line(g, cells, prev, header_end, last_region, y);
    for (const LineRun& run : line_runs(g, col_tracks, users, [&](size_t x, const UserStroke& u) {
           return horizontal_line_stroke(placed, line, x, u);
         })) {
      const double at = s.right_to_left ? s.grid_width - run.offset - run.length : run.offset;
      lines.push_back(last_line.entry(run, Point{at, dy}, false));
    }
    prev = y;
    if (k < placed.size()) dy += placed[k].height;
  }
  // Thicker and more important lines on top; equal keys keep their order.
  std::stable_sort(lines.begin(), lines.end(), [](const DrawnLine& a, const DrawnLine& b) {
    if (a.thickness != b.thickness) return a.thickness < b.thickness;
    return a.priority < b.priority;
  });

  std::vector<FrameEntry> behind;
  LastFill last_fill;
  dx = 0;
  for (size_t x = 0; x < cols; ++x) {
    double row_dy = 0;
    for (size_t j = 0; j < placed.size(); ++j) {
      const PlacedRow& row = placed[j];
      const double here = row_dy;
      row_dy += row.height;
      std::optional<GridPosition> parent = cells.parent(x, row.y);
      if (!parent || parent->x != x) continue;
      if (parent->y < row.y) {
        // Drawn once per region, from the cell's first row present here.
        auto first = std::find_if(placed.begin(), placed.end(),
                                  [&](const PlacedRow& r) { return r.y >= parent->y; });
        if (first == placed.end() || first->y != row.y) continue;
      }
      // The cell at the parent, as the region's positions already hold it.
      const Cell* covering = cells.covering(x, row.y);
      if (!covering || !covering->fill) continue;
      const Cell& cell = *covering;
      const size_t span = effective_rowspan(g, cell);
      double height = 0;
      if (span == 1) {
        height = row.height;
      } else {
        for (const PlacedRow& r : placed)
          if (r.y >= parent->y && r.y < parent->y + span) height += r.height;
      }
      const double width = cell_spanned_width(s, cell, x);
      const double at = s.right_to_left ? s.grid_width - (dx + width) : dx;
      behind.push_back(FrameEntry{Point{at, here}, last_fill.item(Size{width, height}, *cell.fill)});
    }
    dx += s.column_widths[x];
  }
  behind.reserve(behind.size() + lines.size() + frame.item_count());
  for (DrawnLine& l : lines) behind.push_back(FrameEntry{l.pos, std::move(l.item)});
  if (behind.empty()) return;
  // The cells' items follow in the list made for all: a list the region
  // shares is read once, not copied and then moved again.
  Frame under(frame.size);
  under.baseline = frame.baseline;
  under.kind = frame.kind;
  under.items_mut() = std::move(behind);
  inline_frame_items(under, under.item_count(), Point{}, std::move(frame));
  frame = std::move(under);
}

}  // namespace

FrameList draw_fills_and_lines(GridLayoutState& s) {
  FrameList frames = std::move(s.finished_frames);
  s.finished_frames.clear();
  const bool has_headers = !s.g().headers.empty();
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::vector<PlacedRow>& placed = s.region_row_pieces[i];
    if (s.g().cols.empty() || placed.empty()) continue;
    const RegionHeaderInfo* info =
        has_headers && i < s.finished_header_info.size() ? &s.finished_header_info[i] : nullptr;
    draw_region(s, frames[i], placed, info, i + 1 == frames.size());
  }
  return frames;
}

}  // namespace orvel::layout::grid
