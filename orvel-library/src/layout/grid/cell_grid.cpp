/*
 * Builds a grid of tracks and entries, finds which cell covers a track position, and hashes and
 * prints the result. build_cell_grid interleaves content and gutter tracks, so x and y in the
 * lookups count tracks, gutters included, while the entries stand for content positions alone, row
 * by row. The lookups check the position with expect_in_tracks and then use entry_slot to turn it
 * into an entry index. The has_gutter flag decides this mapping for both axes, so it must agree
 * with how cols and rows were built.
 */
#include "orvel-library/layout/grid/cell_grid.h"

#include <algorithm>

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/hash.h"
#include "support/expect.h"

namespace orvel::library {

namespace {

// Track k of an axis: the k-th size, the last one past the list, auto for
// an empty list.
Sizing track_at(const std::vector<Sizing>& sizes, size_t k) {
  if (sizes.empty()) return Sizing::auto_();
  return sizes[std::min(k, sizes.size() - 1)];
}

// Gutter k of an axis; a zero relative size when the axis has no gutter
// list (the other axis has one).
Sizing gutter_at(const std::vector<Sizing>& sizes, size_t k) {
  if (sizes.empty()) return Sizing::of_rel(Rel{});
  return sizes[std::min(k, sizes.size() - 1)];
}

// Puts gutters between content tracks: sizes a, b, c with gutters g, h become a g b h c. Content
// track k then sits at position 2k and the list begins and ends with content, which entry_slot and
// cell_grid_parent_of depend on.
std::vector<Sizing> build_tracks(size_t count, const std::vector<Sizing>& sizes,
                                 const std::vector<Sizing>& gutters, bool has_gutter) {
  std::vector<Sizing> tracks;
  // Without this return, 2 * count - 1 would wrap around in size_t for a count of zero.
  if (count == 0) return tracks;
  tracks.reserve(has_gutter ? 2 * count - 1 : count);
  for (size_t k = 0; k < count; ++k) {
    if (has_gutter && k > 0) tracks.push_back(gutter_at(gutters, k - 1));
    tracks.push_back(track_at(sizes, k));
  }
  return tracks;
}

// The entry index of a non-gutter track position, and the number of
// entries per row.
struct EntrySlot {
  uint64_t index;
  // Lets cell_grid_parent_position split a parent index back into column and row.
  uint64_t per_row;
};

// A position outside the tracks is a broken invariant of the caller; the
// texts name the broken bound as the readers' assertions do.
void expect_in_tracks(const CellGrid& grid, uint64_t x, uint64_t y) {
  // The bounds include gutters: three columns with gutters take x from 0 to 4.
  if (x >= grid.cols.size()) [[unlikely]]
    throw support::InvariantFailure("assertion failed: x < self.cols.len()");
  if (y >= grid.rows.size()) [[unlikely]]
    throw support::InvariantFailure("assertion failed: y < self.rows.len()");
}

// Maps a track position to its entry; odd positions are gutters and give nothing. Five column
// tracks mean 5 / 2 + 1 = 3 entries per row, so x = 4, y = 2 gives (2 / 2) * 3 + 4 / 2 = 5. The
// index can lie past the entries, so callers compare it with entries.size() before use.
std::optional<EntrySlot> entry_slot(const CellGrid& grid, uint64_t x, uint64_t y) {
  if (grid.has_gutter) {
    if (x % 2 == 1 || y % 2 == 1) return std::nullopt;
    uint64_t per_row = grid.cols.size() / 2 + 1;
    return EntrySlot{(y / 2) * per_row + x / 2, per_row};
  }
  return EntrySlot{y * grid.cols.size() + x, grid.cols.size()};
}

// Feeds four bytes, lowest first, so the result doesn't depend on the machine's byte order.
void hash_level(DynHasher& h, uint32_t level) {
  for (int i = 0; i < 4; ++i) h.write_u8(static_cast<uint8_t>(level >> (8 * i)));
}

// The length goes in first, so that an item can't move from the end of cols to the start of rows
// and leave the hashed sequence unchanged.
void hash_tracks(DynHasher& h, const std::vector<Sizing>& tracks) {
  h.write_len(tracks.size());
  for (const Sizing& s : tracks) hash_sizing(h, s);
}

// Lengths at both levels keep [[a], [b]] apart from [[a, b]]. The presence byte before an optional
// end keeps an open end apart from an end of 0.
void hash_line_lists(DynHasher& h, const std::vector<std::vector<Line>>& lists) {
  h.write_len(lists.size());
  for (const std::vector<Line>& list : lists) {
    h.write_len(list.size());
    for (const Line& l : list) {
      h.write_u64(l.index);
      h.write_u64(l.start);
      h.write_u8(l.end ? 1 : 0);
      if (l.end) h.write_u64(*l.end);
      h.write_u8(l.stroke ? 1 : 0);
      if (l.stroke) hash_abs_stroke(h, l.stroke->stroke);
      h.write_u8(static_cast<uint8_t>(l.position));
    }
  }
}

// Feeds the fields in a fixed order, with a presence byte before the optional fill and before each
// stroke side. A field left out here can't tell two cells apart by hash.
void hash_cell(DynHasher& h, const Cell& c) {
  hash_content_dyn(h, c.body.as_content());
  h.write_u8(c.fill ? 1 : 0);
  if (c.fill) hash_paint_dyn(*c.fill, h);
  h.write_u64(c.colspan);
  h.write_u64(c.rowspan);
  for (const ResolvedStroke* s : {&c.stroke.left, &c.stroke.top, &c.stroke.right, &c.stroke.bottom}) {
    h.write_u8(*s ? 1 : 0);
    if (*s) hash_abs_stroke(h, (*s)->stroke);
  }
  for (bool b : {c.stroke_overridden.left, c.stroke_overridden.top, c.stroke_overridden.right,
                 c.stroke_overridden.bottom, c.breakable})
    h.write_u8(b ? 1 : 0);
}

// ---- Debug text ----

void debug_u64(DebugFormatter& f, uint64_t v) { f.write(std::to_string(v)); }
void debug_bool(DebugFormatter& f, bool v) { f.write(v ? "true" : "false"); }

// Prints Sides::splat(value) if left equals the other three sides, otherwise a record of all four.
// Comparing with left alone is enough as long as eq is transitive.
template <class T, class Eq, class W>
void debug_sides(DebugFormatter& f, const Sides<T>& s, Eq&& eq, W&& write) {
  if (eq(s.left, s.top) && eq(s.left, s.right) && eq(s.left, s.bottom)) {
    f.write("Sides::splat(");
    write(f, s.left);
    f.write(")");
    return;
  }
  DebugBuilder::record(f, "Sides")
      .field("left", [&](DebugFormatter& g) { write(g, s.left); })
      .field("top", [&](DebugFormatter& g) { write(g, s.top); })
      .field("right", [&](DebugFormatter& g) { write(g, s.right); })
      .field("bottom", [&](DebugFormatter& g) { write(g, s.bottom); })
      .finish();
}

template <class T, class W>
void debug_list(DebugFormatter& f, const std::vector<T>& items, W&& write) {
  auto list = DebugBuilder::list(f);
  for (const T& item : items) list.item([&](DebugFormatter& g) { write(g, item); });
  list.finish();
}

// Strokes and override flags both go through debug_sides, so a cell with uniform sides prints one
// splat for each.
void debug_cell(DebugFormatter& f, const Cell& c) {
  DebugBuilder::record(f, "Cell")
      .field("body", [&](DebugFormatter& g) { g.write(FieldType<ContentValue>::debug(ContentValue{c.body})); })
      .field("fill",
             [&](DebugFormatter& g) {
               if (!c.fill) return g.write("None");
               DebugBuilder::tuple(g, "Some").item([&](DebugFormatter& k) { debug_paint(k, *c.fill); }).finish();
             })
      .field("colspan", [&](DebugFormatter& g) { debug_u64(g, c.colspan); })
      .field("rowspan", [&](DebugFormatter& g) { debug_u64(g, c.rowspan); })
      .field("stroke",
             [&](DebugFormatter& g) {
               debug_sides(g, c.stroke, resolved_stroke_eq,
                           [](DebugFormatter& k, const ResolvedStroke& s) { debug_resolved_stroke(k, s); });
             })
      .field("stroke_overridden",
             [&](DebugFormatter& g) {
               debug_sides(g, c.stroke_overridden, [](bool a, bool b) { return a == b; }, debug_bool);
             })
      .field("breakable", [&](DebugFormatter& g) { debug_bool(g, c.breakable); })
      .finish();
}

void debug_line(DebugFormatter& f, const Line& l) {
  DebugBuilder::record(f, "Line")
      .field("index", [&](DebugFormatter& g) { debug_u64(g, l.index); })
      .field("start", [&](DebugFormatter& g) { debug_u64(g, l.start); })
      .field("end",
             [&](DebugFormatter& g) {
               if (!l.end) return g.write("None");
               DebugBuilder::tuple(g, "Some").item([&](DebugFormatter& k) { debug_u64(k, *l.end); }).finish();
             })
      .field("stroke", [&](DebugFormatter& g) { debug_resolved_stroke(g, l.stroke); })
      .field("position",
             [&](DebugFormatter& g) { g.write(l.position == LineEdge::Before ? "Before" : "After"); })
      .finish();
}

void debug_line_lists(DebugFormatter& f, const std::vector<std::vector<Line>>& lists) {
  debug_list(f, lists, [](DebugFormatter& g, const std::vector<Line>& list) { debug_list(g, list, debug_line); });
}

// The header sits as an inner record within Repeatable, with its range printed in the form 0..2.
void debug_header(DebugFormatter& f, const Repeatable<Header>& r) {
  DebugBuilder::record(f, "Repeatable")
      .field("inner",
             [&](DebugFormatter& g) {
               const Header& hd = r.inner;
               DebugBuilder::record(g, "Header")
                   .field("range",
                          [&](DebugFormatter& k) {
                            debug_u64(k, hd.range.start);
                            k.write("..");
                            debug_u64(k, hd.range.end);
                          })
                   .field("level", [&](DebugFormatter& k) { debug_u64(k, hd.level); })
                   .field("short_lived", [&](DebugFormatter& k) { debug_bool(k, hd.short_lived); })
                   .finish();
             })
      .field("repeated", [&](DebugFormatter& g) { debug_bool(g, r.repeated); })
      .finish();
}

void debug_footer(DebugFormatter& f, const Repeatable<Footer>& r) {
  DebugBuilder::record(f, "Repeatable")
      .field("inner",
             [&](DebugFormatter& g) {
               DebugBuilder::record(g, "Footer")
                   .field("start", [&](DebugFormatter& k) { debug_u64(k, r.inner.start); })
                   .field("end", [&](DebugFormatter& k) { debug_u64(k, r.inner.end); })
                   .field("level", [&](DebugFormatter& k) { debug_u64(k, r.inner.level); })
                   .finish();
             })
      .field("repeated", [&](DebugFormatter& g) { debug_bool(g, r.repeated); })
      .finish();
}

}  // namespace

// Moves the entries, lines, headers and footer into the grid and reads the size lists to build the
// tracks. Three column sizes, a column gutter, no row sizes and 12 entries give c = 3 and r =
// max(0, 12 / 3) = 4, hence 5 column tracks and 7 row tracks. Lines, headers and footer aren't
// compared with the track counts.
CellGrid build_cell_grid(std::vector<GridEntry> entries, const std::vector<Sizing>& columns,
                         const std::vector<Sizing>& rows, const std::vector<Sizing>& column_gutter,
                         const std::vector<Sizing>& row_gutter,
                         std::vector<std::vector<Line>> vlines,
                         std::vector<std::vector<Line>> hlines,
                         std::vector<Repeatable<Header>> headers,
                         std::optional<Repeatable<Footer>> footer) {
  // No column sizes still means one column, auto by track_at, and the modulo and division by c
  // never meet zero.
  size_t c = std::max<size_t>(columns.size(), 1);
  support::expect(entries.size() % c == 0, "the entries fill whole rows");
  // A gutter on one axis switches on both, because entry_slot halves x and y alike; gutter_at
  // fills the other axis with zero sizes.
  bool has_gutter = !column_gutter.empty() || !row_gutter.empty();
  // Row sizes may ask for more rows than the entries fill. If the entries need more rows than
  // there are sizes, track_at repeats the last size.
  size_t r = std::max(rows.size(), entries.size() / c);
  CellGrid grid;
  grid.cols = build_tracks(c, columns, column_gutter, has_gutter);
  grid.rows = build_tracks(r, rows, row_gutter, has_gutter);
  grid.entries = std::move(entries);
  grid.vlines = std::move(vlines);
  grid.hlines = std::move(hlines);
  grid.headers = std::move(headers);
  grid.footer = std::move(footer);
  grid.has_gutter = has_gutter;
  return grid;
}

// Null means a gutter, a position past the entries, or a merged entry. The pointer leads into
// grid.entries, so it must not be kept across changes to that vector.
const Cell* cell_grid_cell_at(const CellGrid& grid, uint64_t x, uint64_t y) {
  expect_in_tracks(grid, x, y);
  auto slot = entry_slot(grid, x, y);
  if (!slot || slot->index >= grid.entries.size()) return nullptr;
  return std::get_if<Cell>(&grid.entries[slot->index]);
}

// Gives the track position of the cell that covers x, y. With gutters and three entries per row, a
// merged entry with parent 4 has its cell in column 4 % 3 = 1 and row 4 / 3 = 1, so the result is
// (2, 2).
std::optional<GridPosition> cell_grid_parent_position(const CellGrid& grid, uint64_t x, uint64_t y) {
  expect_in_tracks(grid, x, y);
  auto slot = entry_slot(grid, x, y);
  if (!slot || slot->index >= grid.entries.size()) return std::nullopt;
  const GridEntry& e = grid.entries[slot->index];
  if (std::holds_alternative<Cell>(e)) return GridPosition{x, y};
  uint64_t parent = std::get<Merged>(e).parent;
  uint64_t factor = grid.has_gutter ? 2 : 1;
  return GridPosition{factor * (parent % slot->per_row), factor * (parent / slot->per_row)};
}

std::optional<GridPosition> cell_grid_parent_of(const CellGrid& grid, uint64_t x, uint64_t y) {
  // Without gutters, rounding would move an odd content column to its neighbour.
  if (!grid.has_gutter) return cell_grid_parent_position(grid, x, y);
  // A gutter track takes the next content track, in the direction cells span.
  auto parent = cell_grid_parent_position(grid, x + x % 2, y + y % 2);
  // The rounded position exists because the tracks end with content. For x = 1, y = 0, a cell at 0
  // spanning two columns is the parent of position 2 and is returned; a cell that starts at 2
  // doesn't cover the gutter, and 2 > 1 gives nothing.
  if (!parent || parent->x > x || parent->y > y) return std::nullopt;
  return parent;
}

// Lengths before lists and tags before optional or variant parts mark where each piece ends. The
// order of writes is part of the result, so moving a line changes the hash of a grid.
void hash_cell_grid(DynHasher& h, const CellGrid& grid) {
  h.write_len(grid.entries.size());
  for (const GridEntry& e : grid.entries) {
    const Merged* merged = std::get_if<Merged>(&e);
    h.write_u8(merged ? 1 : 0);
    if (merged)
      h.write_u64(merged->parent);
    else
      hash_cell(h, std::get<Cell>(e));
  }
  hash_tracks(h, grid.cols);
  hash_tracks(h, grid.rows);
  hash_line_lists(h, grid.vlines);
  hash_line_lists(h, grid.hlines);
  h.write_len(grid.headers.size());
  for (const Repeatable<Header>& r : grid.headers) {
    h.write_u64(r.inner.range.start);
    h.write_u64(r.inner.range.end);
    hash_level(h, r.inner.level);
    h.write_u8(r.inner.short_lived ? 1 : 0);
    h.write_u8(r.repeated ? 1 : 0);
  }
  h.write_u8(grid.footer ? 1 : 0);
  if (grid.footer) {
    h.write_u64(grid.footer->inner.start);
    h.write_u64(grid.footer->inner.end);
    hash_level(h, grid.footer->inner.level);
    h.write_u8(grid.footer->repeated ? 1 : 0);
  }
  h.write_u8(grid.has_gutter ? 1 : 0);
}

// A cell prints as a Cell tuple around a Cell record: the outer name is the variant of the entry,
// the inner one the cell itself.
void debug_grid_entry(DebugFormatter& f, const GridEntry& entry) {
  if (const Merged* m = std::get_if<Merged>(&entry)) {
    DebugBuilder::record(f, "Merged").field("parent", [&](DebugFormatter& g) { debug_u64(g, m->parent); }).finish();
    return;
  }
  DebugBuilder::tuple(f, "Cell").item([&](DebugFormatter& g) { debug_cell(g, std::get<Cell>(entry)); }).finish();
}

void debug_cell_grid(DebugFormatter& f, const CellGrid& grid) {
  auto sizings = [](DebugFormatter& g, const std::vector<Sizing>& tracks) {
    debug_list(g, tracks, [](DebugFormatter& k, const Sizing& s) { k.write(debug_sizing(s)); });
  };
  DebugBuilder::record(f, "CellGrid")
      .field("entries", [&](DebugFormatter& g) { debug_list(g, grid.entries, debug_grid_entry); })
      .field("cols", [&](DebugFormatter& g) { sizings(g, grid.cols); })
      .field("rows", [&](DebugFormatter& g) { sizings(g, grid.rows); })
      .field("vlines", [&](DebugFormatter& g) { debug_line_lists(g, grid.vlines); })
      .field("hlines", [&](DebugFormatter& g) { debug_line_lists(g, grid.hlines); })
      .field("headers", [&](DebugFormatter& g) { debug_list(g, grid.headers, debug_header); })
      .field("footer",
             [&](DebugFormatter& g) {
               if (!grid.footer) return g.write("None");
               DebugBuilder::tuple(g, "Some").item([&](DebugFormatter& k) { debug_footer(k, *grid.footer); }).finish();
             })
      .field("has_gutter", [&](DebugFormatter& g) { debug_bool(g, grid.has_gutter); })
      .finish();
}

// The formatter writes into out, so out has to be declared before it and outlive it.
std::string debug_cell_grid(const CellGrid& grid, bool pretty) {
  std::string out;
  DebugFlags flags;
  flags.alternate = pretty;
  DebugFormatter f(out, flags);
  debug_cell_grid(f, grid);
  return out;
}

void debug_optional_cell_grid(DebugFormatter& f, const std::optional<CellGridPtr>& grid) {
  // An empty optional and a null pointer inside it both print None; the test also guards the
  // double dereference below.
  if (!grid || !*grid) return f.write("None");
  DebugBuilder::tuple(f, "Some").item([&](DebugFormatter& g) { debug_cell_grid(g, **grid); }).finish();
}

}  // namespace orvel::library
