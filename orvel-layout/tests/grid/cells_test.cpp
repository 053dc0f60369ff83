// The grid's cells: the copy of a cell that its introspection tags carry
// (marked as a repeated instance or not, the laid-out cell itself left
// alone), their layout through the grid and table entries, their tags and
// parents over regions, and the locator each cell is laid out with.
#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "orvel-layout/grid/grid.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/memo_counts.h"
#include "support/expect.h"

namespace orvel::layout {
namespace {

using namespace testing;

template <class E>
Value cell_elem() {
  E cell;
  cell.body = ContentValue{empty_content()};
  cell.is_repeated = false;
  return make_content(std::move(cell));
}

template <class E>
void check_flag(bool repeated) {
  Value original = cell_elem<E>();
  std::optional<Value> copy = grid::repeated_cell_copy(original, repeated);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(static_cast<const E&>(*copy->as_content().header).is_repeated, repeated);
  EXPECT_EQ(static_cast<const E&>(*original.as_content().header).is_repeated, false);
}

TEST(GridCells, TagCopyCarriesTheRepeatedFlag) {
  for (bool repeated : {false, true}) {
    check_flag<library::GridCell>(repeated);
    check_flag<library::TableCell>(repeated);
  }
}

TEST(GridCells, OtherBodiesGetNoTags) {
  EXPECT_FALSE(grid::repeated_cell_copy(sized_block(10, 10), true).has_value());
}

}  // namespace
}  // namespace orvel::layout

namespace orvel::layout {
namespace {

using namespace testing;

template <class E, class F>
void check_entry(F lay_out_elem) {
  FlowEnv env;
  E elem;
  elem.grid = make_grid(basic({pt(30)}, {}, {}, {}, 1, {{0, 0, cell_of(sized_block(10, 20))}}));
  Value v = make_content(std::move(elem));
  auto r = lay_out_elem(ContentValue{v}, env.engine, Locator{}, StyleChain(),
                        regions_of_heights(100, {100}));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].size, (Size{30 * kPt, 20 * kPt}));
}

TEST(GridEntry, GridAndTableLayOutTheirResolvedGrid) {
  check_entry<library::GridElem>(lay_out_grid);
  check_entry<library::TableElem>(lay_out_table);
}

}  // namespace
}  // namespace orvel::layout

namespace orvel::layout {
namespace {

using namespace testing;

struct CellMarks {
  std::vector<Tag::Kind> tags;
  std::vector<Location> parents;
};

// The tags and the parent groups of one region frame, in order.
void collect_marks(const Frame& frame, CellMarks& out) {
  for (const FrameEntry& e : frame.entries()) {
    if (e.item.kind() == FrameItem::Kind::Tag) out.tags.push_back(e.item.as_tag().kind);
    if (e.item.kind() != FrameItem::Kind::Group) continue;
    const GroupItem& g = e.item.as_group();
    if (g.parent) out.parents.push_back(g.parent->location);
    collect_marks(g.frame, out);
  }
}

TEST(GridCells, CellOverThreeRegionsTagsItsFirstFrameAndParentsEach) {
  FlowEnv env;
  env.engine.routines = &cell_routines();
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 1,
                        {{0, 0, cell_of(grid_cell_elem(breakable_block(120)))}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {50, 50, 50}));
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  ASSERT_EQ(r->size(), 3u);
  std::vector<CellMarks> marks(3);
  for (size_t i = 0; i < 3; ++i) collect_marks((*r)[i], marks[i]);
  EXPECT_EQ(marks[0].tags, (std::vector<Tag::Kind>{Tag::Kind::Start, Tag::Kind::End}));
  EXPECT_TRUE(marks[1].tags.empty());
  EXPECT_TRUE(marks[2].tags.empty());
  for (const CellMarks& m : marks) {
    ASSERT_EQ(m.parents.size(), 1u);
    EXPECT_EQ(m.parents[0], marks[0].parents[0]);
  }
  // A cell of one frame is tagged with no parent group.
  FlowEnv one;
  one.engine.routines = &cell_routines();
  auto single = lay_out(one, make_grid(spec), regions_of_heights(100, {200}));
  ASSERT_TRUE(single.ok());
  CellMarks m;
  collect_marks((*single)[0], m);
  EXPECT_EQ(m.tags, (std::vector<Tag::Kind>{Tag::Kind::Start, Tag::Kind::End}));
  EXPECT_TRUE(m.parents.empty());
}

}  // namespace
}  // namespace orvel::layout

namespace orvel::layout {
namespace {

using namespace testing;

bool same_locator(const Locator& a, const Locator& b) {
  return a.local == b.local && a.outer == b.outer;
}

// Three columns, two rows, a colspan over the second and third columns of
// the first row: each cell has a locator of its own, whatever its position
// (positions of a later row must not meet those of an earlier one), the same
// one each time it is asked, and a position holding no cell or lying
// outside the grid has none.
TEST(GridCells, EveryCellHasALocatorOfItsOwn) {
  GridSpec spec = basic({pt(10), pt(10), pt(10)}, {}, {}, {}, 2,
                        {{1, 0, cell_of(sized_block(20, 10), 2)}});
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions_of_heights(30, {100}), Locator{},
                            StyleChain(), 1);
  const std::vector<GridPosition> cells = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}};
  std::vector<Locator> seen;
  for (GridPosition p : cells) {
    Locator l = grid::cell_locator_for(s, p, 0);
    EXPECT_TRUE(same_locator(l, grid::cell_locator_for(s, p, 0)));
    for (const Locator& other : seen) EXPECT_FALSE(same_locator(l, other));
    seen.push_back(l);
  }
  // A repetition of a header cell is told apart from the cell itself.
  EXPECT_FALSE(same_locator(grid::cell_locator_for(s, {1, 0}, 7), seen[1]));
  for (GridPosition p : {GridPosition{2, 0}, GridPosition{3, 0}, GridPosition{0, 2}})
    EXPECT_THROW(grid::cell_locator_for(s, p, 0), support::InvariantFailure);
}

// A cell's body is laid out under the first child of the cell's locator
// keyed by the body's span, at every layout of the cell (the one kept from
// its first layout is the one derived again); each repetition of a header
// cell derives its own from its own cell locator, and never the kept one.
TEST(GridCells, EachCellBodyKeepsItsOwnLocator) {
  GridSpec spec = basic({pt(10), pt(10), pt(10)}, {}, {}, {}, 2,
                        {{1, 0, cell_of(sized_block(20, 10), 2)}});
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions_of_heights(30, {100}), Locator{},
                            StyleChain(), 1);
  auto derived = [&](GridPosition p, uint64_t disambiguator) {
    SplitLocator split(grid::cell_locator_for(s, p, disambiguator));
    return locator_next_key(split, span_key(grid::cell_at_parent(s.g(), p).body.span()));
  };
  for (GridPosition p : {GridPosition{0, 0}, GridPosition{1, 0}, GridPosition{0, 1},
                         GridPosition{1, 1}, GridPosition{2, 1}}) {
    const Cell& cell = grid::cell_at_parent(s.g(), p);
    for (int layout = 0; layout < 2; ++layout) {
      grid::CellLocators l = grid::cell_locators_for(s, cell, p, 0);
      EXPECT_TRUE(same_locator(l.cell, grid::cell_locator_for(s, p, 0)));
      EXPECT_TRUE(same_locator(locator_of_child(l.body), derived(p, 0))) << p.x << "," << p.y;
    }
    grid::CellLocators repeated = grid::cell_locators_for(s, cell, p, 7);
    EXPECT_TRUE(same_locator(locator_of_child(repeated.body), derived(p, 7)));
    EXPECT_FALSE(same_locator(locator_of_child(repeated.body), derived(p, 0)));
  }
}

}  // namespace
}  // namespace orvel::layout

namespace orvel::layout {
namespace {

using namespace testing;

struct CellTagsSeen {
  bool repeated = false;
  std::optional<Location> located;  // the start tag's copy's
  Location location;
  Hash128 key;
  friend bool operator==(const CellTagsSeen&, const CellTagsSeen&) = default;
};

CellTagsSeen tags_seen(const Frame& frame) {
  CellTagsSeen seen;
  for (const FrameEntry& e : frame.entries()) {
    if (e.item.kind() != FrameItem::Kind::Tag) continue;
    const Tag& tag = e.item.as_tag();
    if (tag.kind == Tag::Kind::Start) {
      const auto& copy = static_cast<const library::GridCell&>(*tag.content.as_content().header);
      seen.repeated = copy.is_repeated.value_or(false);
      seen.located = copy.location;
    } else {
      seen.location = tag.location;
      seen.key = tag.key;
    }
  }
  return seen;
}

// A cell element laid out again and again (measured, then placed, each
// repetition of a header several times) carries the tags that would be
// made afresh for its locator and flag: kept tags never serve another
// flag or another repetition's locator. Inside a measurement the location
// is asked, and the asking recorded, at every layout.
TEST(GridCells, TagsKeptBetweenLayoutsAreThoseMadeAfresh) {
  struct Step {
    uint64_t disambiguator;
    bool repeated;
  };
  const std::vector<Step> steps = {{0, false}, {0, false}, {0, true}, {7, true},
                                   {7, true},  {7, false}, {0, false}};
  for (bool measured : {false, true}) {
    FlowEnv env;
    env.engine.routines = &cell_routines();
    LocatorLink link = LocatorLink::measure(1234, Hash128{5, 6});
    const Locator grid_locator = measured ? Locator{Hash128{1, 2}, &link} : Locator{};
    GridSpec spec = basic({pt(20)}, {}, {}, {}, 1,
                          {{0, 0, cell_of(grid_cell_elem(sized_block(10, 10)))}});
    const Regions regions = regions_of_heights(20, {100});
    grid::GridLayoutState s =
        grid::new_grid_layout(make_grid(spec), regions, grid_locator, StyleChain(), 1);
    const Cell& cell = grid::cell_at_parent(s.g(), {0, 0});
    const StyleChain chain;
    RegionChildren children(env.engine, chain);
    auto lay = [&](Step step, bool keep) {
      grid::CellLocators l = grid::cell_locators_for(s, cell, {0, 0}, step.disambiguator);
      EXPECT_EQ(l.tags_in, &s);
      if (!keep) l.tags_in = nullptr;
      auto frames = grid::lay_out_grid_cell(cell, env.engine, children, l, regions, step.repeated);
      EXPECT_TRUE(frames.ok() && frames->size() == 1);
      return frames.ok() && !frames->empty() ? tags_seen(frames->front()) : CellTagsSeen{};
    };
    std::vector<CellTagsSeen> firsts;
    for (size_t i = 0; i < steps.size(); ++i) {
      const size_t records = env.sink->records().size();
      const CellTagsSeen kept = lay(steps[i], true);
      EXPECT_EQ(env.sink->records().size(), records + (measured ? 1 : 0)) << i;
      EXPECT_EQ(kept, lay(steps[i], false)) << "step " << i << (measured ? " measured" : "");
      EXPECT_EQ(kept.repeated, steps[i].repeated);
      EXPECT_EQ(kept.located, std::optional<Location>(kept.location));
      firsts.push_back(kept);
    }
    // Another flag is another hash, another repetition another location
    // (inside a measurement the introspector, knowing none, gives its base).
    EXPECT_NE(firsts[0].key, firsts[2].key);
    if (!measured) {
      EXPECT_NE(firsts[2].location, firsts[3].location);
    }
    EXPECT_EQ(!s.cell_tag_copies.empty() && s.cell_tag_copies[0].filled, !measured);
  }
}

}  // namespace
}  // namespace orvel::layout

namespace orvel::layout {
namespace {

using namespace testing;

// Inside a measurement each located cell asks for its location: once per
// placed cell, never for the layouts that only size rows and columns,
// whose frames are dropped. Auto columns and auto rows measure every cell.
TEST(GridCells, MeasuringCellsAsksNoLocation) {
  FlowEnv env;
  env.engine.routines = &cell_routines();
  LocatorLink link = LocatorLink::measure(1234, Hash128{5, 6});
  GridSpec spec = basic({auto_(), auto_()}, {auto_(), auto_()}, {}, {}, 2,
                        {{0, 0, cell_of(grid_cell_elem(sized_block(10, 10), 0, 0))},
                         {1, 0, cell_of(grid_cell_elem(sized_block(10, 20), 1, 0))},
                         {0, 1, cell_of(grid_cell_elem(sized_block(10, 10), 0, 1))},
                         {1, 1, cell_of(grid_cell_elem(sized_block(10, 10), 1, 1))}});
  auto r = lay_out_cell_grid(make_grid(spec), env.engine, Locator{Hash128{1, 2}, &link},
                             StyleChain(), regions_of_heights(100, {100}), 1);
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  EXPECT_EQ((*r)[0].size, (Size{20 * kPt, 30 * kPt}));
  EXPECT_EQ(env.sink->records().size(), 4u);
}

// A text cell measured for its row is its own layout into the row: only a
// cell shorter than its row whose lines do not sit at its top, or one whose
// layout may read the row's height (a block), is laid out again.
TEST(GridCells, TextCellsAsTallAsTheirRowAreLaidOutOnce) {
  FlowEnv env;
  env.engine.routines = &cell_routines();
  utils::memo_evict(0);
  Styles bottom;
  bottom.push_back(make_property(element_record<AlignElem>(), 0,
                                 Alignment::both(HorizontalAlignment::Start,
                                                 VerticalAlignment::Bottom),
                                 kDetachedSpan));
  GridSpec spec = basic({auto_(), auto_(), auto_()}, {}, {}, {}, 3,
                        {{0, 0, cell_of(par("a b"))},
                         {2, 0, cell_of(style_content(par("a"), bottom))},
                         {1, 0, cell_of(grid_cell_elem(par("a b c d e"), 1, 0))},
                         {0, 1, cell_of(grid_cell_elem(par("c"), 0, 1))},
                         {1, 1, cell_of(par("d"))},
                         {0, 2, cell_of(par("e"))},
                         {1, 2, cell_of(sized_block(10, 11))}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(300, {500}));
  ASSERT_TRUE(r.ok());
  // Nine measured for the columns and nine for the rows (the empty cells
  // of the last column among them), then the bottom line beside two lines,
  // the block, and the block's body (one layout for all of the block's).
  EXPECT_EQ(utils::memo_entry_counts()["lay_out_into_regions"], 21u);
}

// Cells of one row holding one body value meet the same regions, and are
// laid out at their own places all the same: each layout is stored apart,
// and none is handed another cell's frames.
TEST(GridCells, CellsSharingABodyAreStoredApart) {
  FlowEnv env;
  env.engine.routines = &cell_routines();
  utils::memo_evict(0);
  const Value body = par("a b");
  GridSpec spec = basic({pt(40), pt(40), pt(40)}, {}, {}, {}, 1,
                        {{0, 0, cell_of(body)}, {1, 0, cell_of(body)}, {2, 0, cell_of(body)}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(300, {500}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(utils::memo_entry_counts()["lay_out_into_regions"], 3u);
}

}  // namespace
}  // namespace orvel::layout
