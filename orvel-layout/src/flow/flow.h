// The flow layout's own data: its configuration, the collected children
// with their payloads, and the work that composition carries from region to
// region. Shared by collection, composition, distribution and the cached
// child layouts; nothing here leaves the library.
//
// Contract: a flow layout call owns its children, their payloads (bump
// allocated in the call's arena) and their caches; children refer to the
// realized content and style chains, which the caller keeps alive for the
// whole call. A FlowWork clone copies handles only: the child span is
// borrowed, the lists are shared, and the skip set is copied on write.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "orvel-layout/flow/child_cache.h"
#include "orvel-layout/flow/paragraph.h"
#include "orvel-layout/flow/region.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/resolve_alignment.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/text/feature_values.h"
#include "orvel-utils/memo.h"

namespace orvel::layout {

using library::Dir;
using library::FixedAlignment;
using library::Size;
using library::Tag;
using library::Value;

enum class FlowMode : uint8_t { Root = 0, Block = 1, Inline = 2 };
// First, after a paragraph, after a block; none for inline runs.
using ParagraphSituation = ParagraphPosition;

struct FixedAlign2 {
  FixedAlignment x = FixedAlignment::Start;
  FixedAlignment y = FixedAlignment::Start;
};

struct FlowColumns {
  size_t count = 1;
  double width = 0;
  double gutter = 0;
  Dir dir = Dir::Ltr;
};

// The footnote settings of a flow: the separator drawn above the entries,
// the space above it and above each entry, and whether the regions expand
// horizontally (the separator's layout takes that over). Read from the
// styles for root flows only, the only ones that place entries; the others
// keep the defaults here.
struct FlowFootnotes {
  Value separator;
  double clearance = 0;
  double gap = 0;
  bool expand = false;
};

// When the count of numbered paragraph lines starts again: never, or in
// every region's first column.
enum class LineNumberScope : uint8_t { Document = 0, Page = 1 };

// Line numbering of a page's flow: its scope and how far numbers stand
// from the text unless a line's own setting says otherwise.
struct FlowLineNumbering {
  LineNumberScope scope = LineNumberScope::Document;
  double clearance = 0;
};

struct FlowConfig {
  FlowMode mode = FlowMode::Block;
  StyleChain shared;
  FlowColumns columns;
  FlowFootnotes footnotes;
  std::optional<FlowLineNumbering> line_numbering;  // root flows only
};

// What a placed insertion makes lay out again: its column, or the whole
// region (parent-scoped floats).
enum class PlacementScope : uint8_t { Column = 0, Parent = 1 };

struct FlowLine {
  Frame frame;
  double need = 0;
  FixedAlign2 align;
};

struct SingleBlockChild {
  std::optional<double> fr;
  Locator locator;
  ChildLayoutCache<Frame> cache;
  const Value* elem = nullptr;
  StyleChain styles;
  FixedAlign2 align;
  bool sticky = false;
  bool alone = false;
};

struct BreakableBlockChild {
  ChildLayoutCache<FrameList> cache;
  Locator locator;
  StyleChain styles;
  const Value* elem = nullptr;
  FixedAlign2 align;
  bool sticky = false;
  bool alone = false;
};

// A place element: overlaid at its alignment, or floating to the top or
// bottom of its column or of the whole region (parent scope).
struct PlacedChild {
  enum class YAlign : uint8_t { Auto, None, Fixed };
  double dx_ratio = 0, dx_abs = 0;
  double dy_ratio = 0, dy_abs = 0;
  Locator locator;
  ChildLayoutCache<Frame> cache;
  double clearance = 0;
  StyleChain styles;
  const Value* elem = nullptr;
  std::optional<library::Alignment> alignment;  // none: auto
  YAlign y_kind = YAlign::None;
  FixedAlignment align_y = FixedAlignment::Start;  // when y_kind is Fixed
  FixedAlignment align_x = FixedAlignment::Start;
  bool parent_scope = false;
  bool float_ = false;
};

struct FlowChild {
  enum class Kind : uint8_t {
    Tag = 0,
    RelSpacing = 1,
    FrSpacing = 2,
    Line = 3,
    SingleBlock = 4,
    BreakableBlock = 5,
    Placed = 6,
    Flush = 7,
    ColumnBreak = 8,
  };
  Kind kind = Kind::Flush;
  uint8_t weakness = 0;  // spacings: 0 firm, 1 to 5 weaker and weaker
  bool weak = false;     // column breaks
  // Spacings: the ratio (of the region's full height) and the absolute
  // part, or the fraction in `ratio`.
  double ratio = 0;
  double abs = 0;
  union {
    const Tag* tag;
    FlowLine* line;
    SingleBlockChild* single;
    BreakableBlockChild* breakable;
    PlacedChild* placed;
    void* none;
  };
  FlowChild() : none(nullptr) {}
};

// The weakness levels collection assigns.
inline constexpr uint8_t kWeakV = 1, kWeakBlockFr = 2, kWeakBlockRel = 3, kWeakPar = 4,
                         kWeakLeading = 5;

// The rest of a breakable block that did not fit the previous region.
struct BreakableSpill {
  // The heights of the regions after the first that the block filled; the
  // final run of equal heights is counted in `repeats`, not listed, so a
  // block over a long page run keeps a short spill.
  std::vector<double> backlog;
  BreakableBlockChild* child = nullptr;
  double first = 0;
  double full = 0;
  size_t min_backlog_len = 0;
  size_t repeats = 0;
  double repeated = 0;

  size_t filled() const { return backlog.size() + repeats; }
  void fill(double height);
  // The regions to lay the block out in again from region `now` on: the
  // filled ones, `now` and its backlog, less the trailing heights equal to
  // the last one (never below `min_backlog_len`), so that a run of equal
  // regions asks the child with one key again and again.
  Regions earlier_regions(const Regions& now) const;
};

// Footnote entry frames laid out once and placed one per column from the
// next column on.
struct FootnoteSpill {
  std::vector<Frame> frames;
  size_t next = 0;
  Value note;  // the footnote whose entry the frames continue
  bool exhausted() const { return next >= frames.size(); }
};

// A list shared between a work and its clones, copied by whichever changes
// it first. An empty list is held as nothing: a flow that never floats,
// notes, tags or skips anything allocates none of them, and copying or
// dropping its works and their backups touches no count.
template <class T>
class SharedList {
 public:
  const T& operator*() const { return list_ ? *list_ : empty(); }
  const T* operator->() const { return &**this; }
  // The list for writing: made on first use, copied first when shared.
  T& mut() {
    if (!list_)
      list_ = std::make_shared<T>();
    else if (list_.use_count() > 1)
      list_ = std::make_shared<T>(*list_);
    return *list_;
  }
  bool shared() const { return list_.use_count() > 1; }
  void reset() { list_.reset(); }

 private:
  static const T& empty() {
    static const T none;
    return none;
  }
  std::shared_ptr<T> list_;
};

template <class T>
T& copy_on_write(SharedList<T>& list) {
  return list.mut();
}

struct FlowWork {
  std::optional<BreakableSpill> spill;
  std::span<FlowChild> children;
  SharedList<std::vector<PlacedChild*>> floats;
  SharedList<std::vector<Value>> footnotes;
  SharedList<std::vector<const Tag*>> tags;
  // Insertions placed in earlier regions.
  SharedList<std::set<library::Location>> skips;
  std::optional<FootnoteSpill> footnote_spill;

  // Pending tags do not keep a flow going.
  bool done() const {
    return children.empty() && !spill && floats->empty() && !footnote_spill && footnotes->empty();
  }
  void advance();
  // Pending tags belong to the clone as they were: a tag list changed later
  // is copied first (see push_tag).
  FlowWork clone() const { return *this; }
  void push_tag(const Tag* tag);
  std::vector<const Tag*> take_tags();
};

// Frames put beside a column's or a region's content: floats at the top
// and at the bottom, then the footnote separator and entries.
struct InsertionArea {
  struct Float {
    PlacedChild* child = nullptr;
    Frame frame;
  };
  std::optional<Frame> separator;
  std::vector<Float> top_floats;
  std::vector<Float> bottom_floats;
  std::vector<Frame> footnotes;
  std::vector<library::Location> skips;
  double top_size = 0;
  double bottom_size = 0;
  double width = 0;

  void set_separator(Frame frame, double clearance);
  void push_footnote(Frame frame, double gap);
  void push_float(PlacedChild* child, Frame frame, bool top);
  bool skipped(library::Location location) const;
  bool empty() const {
    return !separator && top_floats.empty() && bottom_floats.empty() && footnotes.empty();
  }
};

struct FlowComposer {
  EngineContext* engine = nullptr;
  FlowWork* work = nullptr;
  const FlowConfig* config = nullptr;
  size_t column = 0;
  Size page_base;
  InsertionArea page_area;
  InsertionArea column_area;
  std::vector<Value> footnote_queue;
  std::optional<FootnoteSpill> footnote_spill;
};

// Why composition of a column stops early; the error side of every
// composition step.
struct FlowStop {
  enum class Kind : uint8_t { Finish, Relayout, Error };
  Kind kind = Kind::Finish;
  bool forced = false;
  library::DiagList diags;
  PlacementScope scope = PlacementScope::Column;  // Relayout

  static FlowStop finish(bool forced) { return {Kind::Finish, forced, {}, {}}; }
  static FlowStop error(library::DiagList d) { return {Kind::Error, false, std::move(d), {}}; }
  static FlowStop relayout(PlacementScope scope) { return {Kind::Relayout, false, {}, scope}; }
};
template <class T>
using FlowResult = support::Result<T, FlowStop>;

// A flow's children and their payloads: the payloads live in the arena and
// are destroyed with it.
class FlowArena {
 public:
  FlowArena() : resource_(buffer_, sizeof(buffer_)) {}
  ~FlowArena();
  FlowArena(const FlowArena&) = delete;
  FlowArena& operator=(const FlowArena&) = delete;

  template <class T, class... A>
  T* make(A&&... args) {
    void* p = resource_.allocate(sizeof(T), alignof(T));
    T* t = new (p) T(std::forward<A>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>) dtors_.push_back({t, [](void* o) {
                                                          static_cast<T*>(o)->~T();
                                                        }});
    return t;
  }

 private:
  struct Dtor {
    void* obj;
    void (*run)(void*);
  };
  alignas(std::max_align_t) std::byte buffer_[2048];
  std::pmr::monotonic_buffer_resource resource_;
  // In the arena as well: a flow of a line or two then asks malloc for
  // nothing of its own.
  std::pmr::vector<Dtor> dtors_{&resource_};
};

// The configured, collected flow that composition consumes.
struct CollectedFlow {
  FlowConfig config;
  std::vector<FlowChild> children;
};

// Resolved against the text direction.
using library::fix_halign;
using library::fix_valign;
// The alignment in force for blocks and lines: the align element's.
FixedAlign2 flow_alignment_in(const StyleChain& styles);
// Where a start, centre or end alignment puts something in `space`.
double align_offset(FixedAlignment a, double space);

// ---- The steps, in the order a flow layout runs them ----

// The one paragraph of a stored region layout's flow (with tags at most
// beside it): its memo key and its lines. The region's entry keeps them
// in place of an entry of the paragraph's own, and a later layout of the
// paragraph finds them through it (see `lone_paragraph_lines`).
struct LoneParagraph {
  utils::Hash128 key;
  std::vector<Frame> lines;
};
// Where a region layout keeps it: the entry's room, and the layout's own
// engine, whose handles a kept paragraph's questions are asked through.
struct LoneParagraphRoom {
  LoneParagraph* kept = nullptr;
  const EngineContext* region = nullptr;
  // The world's library hash, which the region layout's key holds: its
  // recorder counts the question as asked, so asking again records nothing.
  utils::Hash128 library;
};

// Configures, collects and composes one flow; child locations derive from
// `locator`. `use`, when given, is set to how the frames depend on the
// first region's height (see `flow_height_use`). `lone`, when given, is
// the region entry's room for a lone paragraph: such a paragraph is laid
// out there rather than through the paragraph memo, its key left zero
// otherwise.
SourceResult<FrameList> gather_flow_items(EngineContext& engine,
                                          std::span<const library::ContentStylePair> pairs,
                                          library::SplitLocator& locator, StyleChain shared,
                                          const Regions& regions, size_t columns, Rel gutter,
                                          FlowMode mode, HeightUse* use = nullptr,
                                          const LoneParagraphRoom* lone = nullptr);
// The paragraph memo's key for these inputs.
utils::Hash128 flow_paragraph_key(const EngineContext& engine, const Value& paragraph,
                                  const Locator& locator, const StyleChain& styles, Size base,
                                  bool expand, ParagraphPosition situation);
// The same key with the world's library hash given, for a caller whose own
// key holds it already.
utils::Hash128 flow_paragraph_key(const EngineContext& engine, utils::Hash128 library,
                                  const Value& paragraph, const Locator& locator,
                                  const StyleChain& styles, Size base, bool expand,
                                  ParagraphPosition situation);
struct ParagraphChainValues;
// The paragraph's lines laid out with nothing looked up or stored; `chain`
// is what `paragraph_chain_values` reads from `styles`.
SourceResult<std::vector<Frame>> lay_out_flow_paragraph_unstored(
    EngineContext& engine, const Value& paragraph, const Locator& locator, StyleChain styles,
    Size base, bool expand, ParagraphPosition situation, const ParagraphChainValues& chain);
// The lines a stored region layout kept for the paragraph under `key`, when
// one is still stored, wrote nothing, and every question it asked answers
// the same through `engine`'s handles (its questions then count as asked
// through them): the lines hold, since the paragraph's questions are among
// its region's. Null otherwise. `engine` is the region layout's own (see
// `LoneParagraphRoom`). The lines live while `keep` does.
const std::vector<Frame>* lone_paragraph_lines(const EngineContext& engine, utils::Hash128 key,
                                               std::shared_ptr<const void>& keep);
// How a composed flow's frames depend on the first region's height. A
// nested flow of one column, not expanding vertically, that made one frame
// of lines, tags and relative spacing only holds for its own height: each
// child is sized by the width and the full height alone, and in one region
// with nothing after it none asks whether it fits; the frame's height is
// the space used (or the region's, when overflowed, which leaves the same
// free space), so no alignment moves anything in a region that tall. With
// every line at the top, the free space of any height moves nothing either.
HeightUse flow_height_use(std::span<const FlowChild> children, const FlowConfig& config,
                          const Regions& regions, const FrameList& frames);
// A nested flow of one unbreakable block, with one region and one column,
// gives what composing it would: the block's frame placed at its
// alignment (the weak spacing around a lone block vanishes). Nothing when
// the flow is not of that form, which then takes the whole composition.
std::optional<SourceResult<FrameList>> lay_out_lone_block_flow(
    EngineContext& engine, std::span<const library::ContentStylePair> pairs,
    library::SplitLocator& locator, const Regions& regions, size_t columns, FlowMode mode);
// A nested flow of one column whose children are lines, tags and relative
// spacing only, and that fits its first region, gives what composing it
// would: that region's one frame. Nothing for any other flow, or when a
// line would go on in a later region; the whole composition then takes it.
std::optional<FrameList> compose_line_flow(std::span<const FlowChild> children,
                                           const FlowConfig& config, const Regions& regions);
// An inline run laid out as one paragraph with the chain's settings and no
// position.
SourceResult<std::vector<Frame>> lay_out_paragraph_pairs(
    EngineContext& engine, std::span<const library::ContentStylePair> pairs,
    library::SplitLocator& split, StyleChain styles, Size base, bool expand);
// What a paragraph without settings of its own takes from its chain: the
// same for every paragraph under that chain. The values are read where the
// thread keeps them: they hold until its next call.
struct ParagraphChainValues {
  double spacing = 0;  // around the paragraph, resolved
  double leading = 0;  // between its lines, resolved
  FixedAlign2 align;
  library::Costs costs;
  ParagraphSettings settings;
};
const ParagraphChainValues& paragraph_chain_values(const StyleChain& styles);
// Lines become line children separated by leading, each needing the room
// that keeps a first or last line from standing alone. The line frames are
// copied (they share their item lists): a stored paragraph's stay stored.
void collect_paragraph_lines(FlowArena& arena, std::vector<FlowChild>& children,
                             std::span<const Frame> lines, double leading,
                             const ParagraphChainValues& chain);
// Collection's pieces shared with the block collection.
utils::Hash128 span_key(library::SpanBits span);
// The key of nothing, which every flow, column, region and paragraph takes
// for its locator: hashed once, not at each layout.
const utils::Hash128& empty_key();
double par_spacing_in(const StyleChain& styles);
void push_rel_spacing(std::vector<FlowChild>& children, uint8_t weakness, double ratio,
                      double abs);
void push_spacing_child(std::vector<FlowChild>& children, const library::Spacing& amount,
                        uint8_t weakness, const StyleChain& styles);
bool is_block(const library::ContentStylePair& pair);
// A block element becomes its spacings around a single or breakable child.
void collect_block(FlowArena& arena, library::SplitLocator& split,
                   std::vector<FlowChild>& children, const library::ContentStylePair& pair,
                   bool alone);
// A place element becomes a placed child, once its alignment, scope and
// floating agree.
SourceResult<std::monostate> collect_place(FlowArena& arena, library::SplitLocator& split,
                                           std::vector<FlowChild>& children,
                                           const library::ContentStylePair& pair);

// How many times this thread's compositions went back to a column's or a
// region's start because an insertion changed the room (for benchmarks).
size_t flow_relayouts();

// One frame per region used.
SourceResult<FrameList> compose_flow(EngineContext& engine, std::span<FlowChild> children,
                                     const FlowConfig& config, library::SplitLocator& locator,
                                     Regions regions);
// Fills one column with the remaining children.
FlowResult<Frame> distribute(FlowComposer& composer, const Regions& regions);

// ---- Insertions ----

// Top floats, the content, bottom floats, the separator and the entries, top
// to bottom; the area's locations join the work's skip set. The area's
// frames are moved out: it is used up.
Frame finalize_insertion_area(InsertionArea& area, FlowWork& work, double clearance, double gap,
                              Frame content);

struct FoundFootnote {
  double y = 0;
  Value note;
};
// The footnotes whose start tags a frame holds, with their vertical
// positions; groups are entered with their offsets, transforms ignored.
void find_footnotes_in_frame(const Frame& frame, double dy, std::vector<FoundFootnote>& out);
// Places the entries of the footnotes a frame brings along (root flows
// only); asks for the column again when any was placed.
FlowResult<void> place_frame_footnotes(FlowComposer& composer, const Regions& regions,
                                       const Frame& frame, double need, bool breakable,
                                       bool migratable);
// One footnote's entry into the column area, the queue or the spill.
FlowResult<void> place_footnote(FlowComposer& composer, const Value& note, Regions& regions,
                                double need, bool migratable);
// A floating child into an area, or the queue; a placed float asks for its
// scope again.
FlowResult<void> place_float(FlowComposer& composer, PlacedChild& child, const Regions& regions,
                             bool clearance, bool migratable);

// ---- Line numbers ----

struct FoundLineMarker {
  double y = 0;
  Value marker;
};
// The paragraph-line markers whose start tags a frame holds, with their
// vertical positions; groups are entered with their offsets.
void find_line_markers(const Frame& frame, double dy, std::vector<FoundLineMarker>& out);
// Numbers the marked lines of a finished column in its margins: one number
// per marker unless it stands less than the previous number's height (and
// at least a point) below it. Page scope restarts the count in a region's
// first column.
SourceResult<std::monostate> number_column_lines(EngineContext& engine, const FlowConfig& config,
                                                 size_t column, library::SplitLocator& locator,
                                                 Frame& frame);

// The cached child layouts.
SourceResult<Frame> lay_out_block_child(SingleBlockChild& child, EngineContext& engine,
                                        const LayoutRegion& region);
// The same layout, unmemoized, for the lone block of a nested region
// layout: that layout's memo key already settles all that the block's
// layout reads, so a second memo level under it would only add its cost.
SourceResult<Frame> lay_out_lone_block_child(const SingleBlockChild& child, EngineContext& engine,
                                             const LayoutRegion& region);
// The pieces stay the child's cache's own, valid until the child is laid
// out again: a spilled block asks once per region for one piece.
const SourceResult<FrameList>& lay_out_breakable_child(BreakableBlockChild& child,
                                                       EngineContext& engine,
                                                       const Regions& regions);
// The body at the base size, aligned as the place element says (centred
// when auto); a floating child's frame names the element as its parent.
SourceResult<Frame> lay_out_placed_child(PlacedChild& child, EngineContext& engine, Size base);

// The one question a layout asks of its caller's locator: what it resolves
// to. Asked once per layout body, before any location is made; region and
// paragraph layouts hash the answer into their keys instead of asking.
struct LocatorResolution {};
utils::Hash128 locator_resolution_hash(const Locator& locator);
utils::Hash128 tracked_locator_resolve(const utils::Tracked<Locator>& locator);

// Length comparisons with the layout's tolerance. Not named `fits`: the line
// breaker's inline `fits` (breakers.h) lives in this namespace too, and two
// inline functions of one name and different bodies are one function to the
// linker, which keeps either.
inline bool length_fits(double a, double b) { return a <= b + 1e-4; }
inline bool approx_eq(double a, double b) { return std::abs(a - b) < 1e-4; }
// ratio × base when finite, else 0, plus the absolute part; NaN becomes 0.
double rel_of(double ratio, double abs, double base);

}  // namespace orvel::layout

template <>
struct orvel::utils::TrackTraits<orvel::library::Locator> {
  using Call = orvel::layout::LocatorResolution;
  static void hash_call(Hasher& h, const Call&) { h.write_u8(0); }
  static Hash128 answer(const orvel::library::Locator& l, const Call&) {
    return orvel::layout::locator_resolution_hash(l);
  }
};
