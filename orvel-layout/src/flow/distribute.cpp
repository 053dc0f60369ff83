/*
 * Fills one region with the children of a flow and gives the frame for it. Distributor walks the
 * children in order, turning them into items and taking heights off a working copy of the region,
 * until the work runs out or a stop ends the column; finalize then shares the rest among fractions
 * and places the items. A block that continues in later regions leaves a spill in the work, which
 * the next run takes up before any child. Flows of only lines, tags and relative spacing can go
 * through compose_line_flow, which repeats these steps on lighter items.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "flow/flow.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-utils/inline_vec.h"

namespace orvel::layout {

// Equal heights in a row are only counted: after 100, 100 and 80 the backlog lists 100 twice and
// the open run is one 80. With no run yet, the insert adds nothing.
void BreakableSpill::fill(double height) {
  // Bitwise, so that the heights handed out again are the very ones filled.
  if (repeats > 0 && std::bit_cast<uint64_t>(height) == std::bit_cast<uint64_t>(repeated)) {
    ++repeats;
    return;
  }
  backlog.insert(backlog.end(), repeats, repeated);
  repeated = height;
  repeats = 1;
}

// Rebuilds the regions the block has seen from its first frame on: the first height, then those
// filled since, then the current region with its backlog. Heights at the end that equal the
// repeating last one say nothing new and are cut, but not below min_backlog_len. With a run of
// three 50s, a current region of 50, a last of 50 and a minimum of 1, four heights shrink to one.
Regions BreakableSpill::earlier_regions(const Regions& now) const {
  auto trimmable = [&](double h) { return now.last && h == *now.last; };
  std::vector<double> tail{now.size.y};
  tail.insert(tail.end(), now.backlog.begin(), now.backlog.end());
  size_t total = filled() + tail.size();
  auto can_drop = [&] { return total > min_backlog_len; };
  // Trailing heights go from the back: this region's backlog and this
  // region, then the counted run, then the listed heights.
  size_t keep_tail = tail.size();
  while (keep_tail > 0 && can_drop() && trimmable(tail[keep_tail - 1])) {
    --keep_tail;
    --total;
  }
  size_t keep_repeats = repeats;
  if (keep_tail == 0 && keep_repeats > 0 && trimmable(repeated)) {
    // Without the can_drop test the unsigned difference would wrap round when total is already
    // below the minimum.
    const size_t drop = std::min(keep_repeats, can_drop() ? total - min_backlog_len : 0);
    keep_repeats -= drop;
    total -= drop;
  }
  size_t keep_listed = backlog.size();
  if (keep_tail == 0 && keep_repeats == 0)
    while (keep_listed > 0 && can_drop() && trimmable(backlog[keep_listed - 1])) {
      --keep_listed;
      --total;
    }

  Regions earlier;
  earlier.size = {now.size.x, first};
  earlier.full = full;
  earlier.backlog.assign(backlog.begin(), backlog.begin() + static_cast<ptrdiff_t>(keep_listed));
  earlier.backlog.insert(earlier.backlog.end(), keep_repeats, repeated);
  earlier.backlog.insert(earlier.backlog.end(), tail.begin(),
                         tail.begin() + static_cast<ptrdiff_t>(keep_tail));
  earlier.last = now.last;
  earlier.expand = now.expand;
  return earlier;
}

// Negative space, from content larger than its room, gives a negative offset: -20 centred is -10,
// so the content sticks out on both sides.
double align_offset(FixedAlignment a, double space) {
  switch (a) {
    case FixedAlignment::Start:
      return 0;
    case FixedAlignment::Center:
      return library::nan_to_zero(space / 2);
    case FixedAlignment::End:
      return space;
  }
  return 0;
}

namespace {

struct Item {
  enum class Kind : uint8_t { Tag, Abs, Fr, Frame, Placed };
  Kind kind = Kind::Abs;
  // Zero is firm spacing; among weak spacing the lower number wins over the higher.
  uint8_t weakness = 0;
  double amount = 0;  // Abs: the length; Fr: the fraction
  SingleBlockChild* child = nullptr;  // Fr: the block whose height is fractional
  PlacedChild* placed = nullptr;      // Placed
  const Tag* tag = nullptr;
  // For a fractional block this stays empty until finalize knows the height and lays the block
  // out.
  Frame frame;
  FixedAlign2 align;

  bool weak_abs() const { return kind == Kind::Abs && weakness > 0; }
  bool strong_abs() const { return kind == Kind::Abs && weakness == 0; }
  // What the backward scans of weak spacing pass over.
  bool passed_over() const { return kind == Kind::Tag || kind == Kind::Placed || strong_abs(); }
};

// The work and the number of items at one moment; restoring both lets a later region meet the
// dropped children again.
struct Snapshot {
  FlowWork work;
  size_t items = 0;
};

class Distributor {
 public:
  Distributor(FlowComposer& composer, const Regions& regions)
      : composer_(composer), work_(*composer.work), regions_(regions), initial_(regions) {
    // A child gives an item or two (its frame, a tag): room for a short
    // flow at once, where growing one by one reallocated twice per cell of
    // a table.
    items_.reserve(std::min<size_t>(work_.children.size() + 2, 8));
  }

  // True when the column ends forced.
  FlowResult<bool> run() {
    // The spilled block was already advanced past when it spilled, so it must be continued before
    // the next child. It is taken out of the work here, and spill_step puts it back when more is
    // left.
    if (work_.spill) {
      BreakableSpill spill = std::move(*work_.spill);
      work_.spill.reset();
      auto r = spill_step(std::move(spill));
      if (!r) return stop_or(r.error());
    }
    while (!work_.children.empty()) {
      // A stop leaves the child at the front for the next region. Column breaks and spilling
      // blocks, which must not be met again, advance the work themselves before they stop.
      auto r = child_step(work_.children.front());
      if (!r) return stop_or(r.error());
      if (*r) work_.advance();
    }
    // Work that is done counts as a forced end, so finalize keeps sticky blocks and writes the
    // pending tags instead of rolling back.
    return work_.done();
  }

  FlowResult<Frame> finalize(bool forced, Snapshot init);

 private:
  // A Finish stop ends the run with its flag; the others leave.
  static FlowResult<bool> stop_or(FlowStop& stop) {
    if (stop.kind == FlowStop::Kind::Finish) return stop.forced;
    return support::err(std::move(stop));
  }
  static FlowStop finish(bool forced) { return FlowStop::finish(forced); }
  // Guards the stops for lack of room: where later regions could offer nothing better, the child
  // is placed here and overflows, since stopping could repeat without end.
  bool may_progress() const { return library::regions_may_progress(regions_); }

  // Ok(true): the child was handled and is consumed; Ok(false): handled and
  // already consumed.
  FlowResult<bool> child_step(FlowChild& child) {
    using K = FlowChild::Kind;
    switch (child.kind) {
      case K::Tag:
        // Tags wait in the work until something is placed, so a tag before a line that moves to
        // the next region moves with it.
        work_.push_tag(child.tag);
        return true;
      case K::RelSpacing:
        rel_spacing(child);
        return true;
      case K::FrSpacing:
        fr_spacing(child);
        return true;
      case K::Line:
        return line(*child.line);
      case K::SingleBlock:
        return single(*child.single);
      case K::BreakableBlock:
        return breakable(*child.breakable);
      case K::Placed:
        return placed(*child.placed);
      case K::Flush:
        // Waiting floats go first; the flush is met again in the next region.
        if (!work_.floats->empty()) return support::err(finish(false));
        return true;
      case K::ColumnBreak:
        // A weak break does nothing before the first item, and any break does nothing when there
        // is no next height.
        if (child.weak && items_.empty()) return true;
        if (regions_.next_height()) {
          // Without this the next region would start with the same firm break and end at once.
          work_.advance();
          return support::err(finish(true));
        }
        return true;
    }
    return true;
  }

  void rel_spacing(const FlowChild& child) {
    double amount = rel_of(child.ratio, child.abs, regions_.full);
    if (child.weakness == 0) return push_abs(amount, 0);
    if (items_.empty()) return;
    // Looks back for the item this weak spacing meets. Firm spacing does not separate weak
    // spacing: after a frame, a weak 10 and a firm 5, an equally weak 12 raises the 10 to 12 and
    // takes 2 more off the region. If only tags, placed elements and firm spacing come before, the
    // spacing is dropped.
    for (size_t i = items_.size(); i-- > 0;) {
      Item& item = items_[i];
      if (item.passed_over()) continue;
      if (item.weak_abs()) {
        if (item.weakness < child.weakness) return;
        if (item.weakness > child.weakness || amount > item.amount) {
          // The difference can be negative: a stronger 12 replacing a weaker 20 gives 8 back.
          regions_.size.y = library::nan_to_zero(regions_.size.y - (amount - item.amount));
          item.amount = amount;
          item.weakness = child.weakness;
        }
        return;
      }
      if (item.kind == Item::Kind::Fr && !item.child) return;
      return push_abs(amount, child.weakness);  // a frame or a sized block
    }
  }

  void fr_spacing(const FlowChild& child) {
    if (child.weakness > 0) {
      if (items_.empty()) return;
      bool pushed = false;
      // A weak fraction needs a frame, a sized block or a firm fraction before it. Weak lengths
      // are skipped in this search, because the trim below removes a trailing one once the
      // fraction goes in.
      for (size_t i = items_.size(); i-- > 0 && !pushed;) {
        Item& item = items_[i];
        if (item.kind == Item::Kind::Tag || item.kind == Item::Kind::Abs ||
            item.kind == Item::Kind::Placed)
          continue;
        if (item.kind == Item::Kind::Fr && !item.child && item.weakness > 0) {
          if (item.weakness > child.weakness ||
              (item.weakness == child.weakness && child.ratio > item.amount)) {
            item.amount = child.ratio;
            item.weakness = child.weakness;
          }
          return;
        }
        pushed = true;  // a firm fraction, a sized block or a frame
      }
      if (!pushed) return;
    }
    trim_trailing_weak_spacing();
    Item item;
    item.kind = Item::Kind::Fr;
    item.amount = child.ratio;
    item.weakness = child.weakness;
    items_.push_back(std::move(item));
  }

  FlowResult<bool> line(const FlowLine& line) {
    if (!length_fits(line.frame.size.y, regions_.size.y) && may_progress())
      return support::err(finish(false));
    // When need exceeds the room left, the line moves only if the next region can hold it: with 20
    // left and a need of 30, a next region of 40 ends this one, while one of 25 keeps the line
    // here.
    if (!length_fits(line.need, regions_.size.y)) {
      std::optional<double> next = regions_.next_height();
      if (next && length_fits(line.need, *next)) return support::err(finish(false));
    }
    auto placed = distribute_frame(line.frame, line.align, false, false);
    if (!placed) return support::err(std::move(placed.error()));
    return true;
  }

  FlowResult<bool> single(SingleBlockChild& child) {
    // The block is laid out against the full height, not the room left; whether an ordinary block
    // fits is checked afterwards.
    auto frame = lay_out_block_child(child, *composer_.engine,
                                     LayoutRegion{{regions_.size.x, regions_.full}, regions_.expand});
    if (!frame) return support::err(FlowStop::error(std::move(frame.error())));
    if (child.fr) {
      // A fractional block is laid out here only for the footnotes in it. This frame is dropped,
      // and finalize lays the block out again at its share, so the child must stay alive until
      // then.
      auto footnotes = place_frame_footnotes(composer_, regions_, *frame, 0, false, true);
      if (!footnotes) return support::err(std::move(footnotes.error()));
      flush_pending_tags();
      Item item;
      item.kind = Item::Kind::Fr;
      item.amount = *child.fr;
      item.child = &child;
      items_.push_back(std::move(item));
      return true;
    }
    if (!length_fits(frame->size.y, regions_.size.y) && may_progress())
      return support::err(finish(false));
    auto placed = distribute_frame(std::move(*frame), child.align, child.sticky, false);
    if (!placed) return support::err(std::move(placed.error()));
    return true;
  }

  FlowResult<bool> breakable(BreakableBlockChild& child) {
    if (regions_.is_full() && may_progress()) return support::err(finish(false));
    const auto& frames = lay_out_breakable_child(child, *composer_.engine, regions_);
    if (!frames) return support::err(FlowStop::error(frames.error()));
    support::expect(!frames->empty(), "a breakable block gives a frame");
    std::optional<BreakableSpill> spill;
    // Recorded before distribute_frame lowers the height, because later regions need the height
    // the first frame was made for.
    if (frames->size() > 1)
      spill = BreakableSpill{{}, &child, regions_.size.y, regions_.full, regions_.backlog.size()};
    // An empty first frame with content later means nothing fitted here, so the block stays at the
    // front and starts over in the next region, without a spill.
    if (spill && frames->front().empty() && may_progress() &&
        std::any_of(frames->begin(), frames->end(), [](const Frame& f) { return !f.empty(); }))
      return support::err(finish(false));
    auto placed = distribute_frame(frames->front(), child.align, child.sticky, true);
    if (!placed) return support::err(std::move(placed.error()));
    if (!spill) return true;
    work_.spill = std::move(spill);
    work_.advance();
    return support::err(finish(false));
  }

  FlowResult<bool> spill_step(BreakableSpill spill) {
    if (regions_.is_full() && may_progress()) {
      work_.spill = std::move(spill);
      return support::err(finish(false));
    }
    // The regions the block was first laid out in, continued by these.
    Regions earlier = spill.earlier_regions(regions_);
    // Frame 0 went to the first region and one more to each filled region, so with one region
    // filled the frame wanted is number 2. Both this and the earlier regions must be worked out
    // before fill adds the current height.
    size_t skip = spill.filled() + 1;
    spill.fill(regions_.size.y);
    const auto& frames = lay_out_breakable_child(*spill.child, *composer_.engine, earlier);
    if (!frames) return support::err(FlowStop::error(frames.error()));
    // Keeps later trimming from handing out a shorter backlog than this one.
    spill.min_backlog_len = std::max(spill.min_backlog_len, earlier.backlog.size());
    support::expect(frames->size() > skip, "a breakable block gives a frame for this region");
    bool more = frames->size() > skip + 1;
    auto placed = distribute_frame((*frames)[skip], spill.child->align, false, true);
    if (!placed) return support::err(std::move(placed.error()));
    if (!more) return true;
    work_.spill = std::move(spill);
    return support::err(finish(false));
  }

  FlowResult<bool> placed(PlacedChild& child) {
    if (child.float_) {
      // Trailing weak spacing would vanish if the column ended here: the
      // float may use its room.
      double weak = trailing_weak_amount();
      regions_.size.y = library::nan_to_zero(regions_.size.y + weak);
      bool clearance = std::any_of(items_.begin(), items_.end(),
                                   [](const Item& i) { return i.kind == Item::Kind::Frame; });
      auto r = place_float(composer_, child, regions_, clearance, true);
      // Taken off again before the result is checked, so a stop also ends the loan of the weak
      // spacing's room.
      regions_.size.y = library::nan_to_zero(regions_.size.y - weak);
      if (!r) return support::err(std::move(r.error()));
      return true;
    }
    auto frame = lay_out_placed_child(child, *composer_.engine, {regions_.size.x, regions_.full});
    if (!frame) return support::err(FlowStop::error(std::move(frame.error())));
    auto footnotes = place_frame_footnotes(composer_, regions_, *frame, 0, true, true);
    if (!footnotes) return support::err(std::move(footnotes.error()));
    flush_pending_tags();
    Item item;
    item.kind = Item::Kind::Placed;
    item.frame = std::move(*frame);
    item.placed = &child;
    items_.push_back(std::move(item));
    return true;
  }

  // Scans as trim_trailing_weak_spacing does, so it reports just the length that trimming would
  // give back.
  double trailing_weak_amount() const {
    for (size_t i = items_.size(); i-- > 0;) {
      const Item& item = items_[i];
      if (item.passed_over()) continue;
      return item.weak_abs() ? item.amount : 0;
    }
    return 0;
  }

  FlowResult<void> distribute_frame(Frame frame, FixedAlign2 align, bool sticky, bool breakable) {
    if (sticky) {
      // The first block of a sticky run takes the snapshot, before its own footnotes, tags and
      // height count. Later sticky blocks keep that snapshot, so the run moves as a whole. An
      // empty frame that is not sticky does not end the run.
      if (!sticky_) {
        // Decided once for the run, before its own blocks use up height and could change the
        // answer.
        if (!stickable_) stickable_ = may_progress();
        if (*stickable_) sticky_ = Snapshot{work_.clone(), items_.size()};
      }
    } else if (!frame.empty()) {
      sticky_.reset();
      stickable_.reset();
    }
    auto footnotes =
        place_frame_footnotes(composer_, regions_, frame, frame.size.y, breakable, true);
    if (!footnotes) return footnotes;
    regions_.size.y = library::nan_to_zero(regions_.size.y - frame.size.y);
    // Tags go in only after the footnotes succeeded, since a stop there must leave them pending in
    // the work. They land just before the frame they precede.
    flush_pending_tags();
    Item item;
    item.kind = Item::Kind::Frame;
    item.frame = std::move(frame);
    item.align = align;
    items_.push_back(std::move(item));
    return {};
  }

  void push_abs(double amount, uint8_t weakness) {
    regions_.size.y = library::nan_to_zero(regions_.size.y - amount);
    Item item;
    item.kind = Item::Kind::Abs;
    item.amount = amount;
    item.weakness = weakness;
    items_.push_back(std::move(item));
  }

  void flush_pending_tags() {
    for (const Tag* tag : work_.take_tags()) {
      Item item;
      item.kind = Item::Kind::Tag;
      item.tag = tag;
      items_.push_back(std::move(item));
    }
  }

  void trim_trailing_weak_spacing() {
    // At most one item goes: weak spacing is merged when it is added, so two never trail together.
    for (size_t i = items_.size(); i-- > 0;) {
      Item& item = items_[i];
      if (item.passed_over()) continue;
      if (item.weak_abs()) {
        regions_.size.y = library::nan_to_zero(regions_.size.y + item.amount);
        items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
      } else if (item.kind == Item::Kind::Fr && !item.child && item.weakness > 0) {
        items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
      }
      return;
    }
  }

  // A column that received only tags, overlaid placed elements and empty
  // link-and-tag frames holds nothing worth a region.
  bool only_invisible() const {
    return std::all_of(items_.begin(), items_.end(), [](const Item& item) {
      if (item.kind == Item::Kind::Tag || item.kind == Item::Kind::Placed) return true;
      if (item.kind != Item::Kind::Frame) return false;
      if (item.frame.size.x != 0 || item.frame.size.y != 0) return false;
      for (const library::FrameEntry& e : item.frame.entries()) {
        auto k = e.item.kind();
        if (k != library::FrameItem::Kind::Link && k != library::FrameItem::Kind::Tag)
          return false;
      }
      return true;
    });
  }

  FlowComposer& composer_;
  FlowWork& work_;
  // A working copy whose height is what is left. The sizes from before the run are read through
  // initial_, which refers to the caller's regions.
  Regions regions_;
  const Regions& initial_;
  std::vector<Item> items_;
  std::optional<Snapshot> sticky_;
  std::optional<bool> stickable_;
};

FlowResult<Frame> Distributor::finalize(bool forced, Snapshot init) {
  // A forced end keeps the items. Otherwise a column with nothing visible goes back to its start,
  // and one that ends in a sticky run goes back to before that run, so the run stays with what
  // follows it. The test for no items is needed because only_invisible holds for an empty list.
  if (forced) {
    flush_pending_tags();
  } else if (!items_.empty() && only_invisible()) {
    work_ = std::move(init.work);
    items_.resize(init.items);
  } else if (sticky_) {
    work_ = std::move(sticky_->work);
    items_.resize(sticky_->items);
  }
  // Must follow the rollback, which can leave the spacing before a sticky block at the end.
  trim_trailing_weak_spacing();

  double used = 0, fr_total = 0, width = 0;
  for (const Item& item : items_) {
    if (item.kind == Item::Kind::Abs) used = library::nan_to_zero(used + item.amount);
    if (item.kind == Item::Kind::Frame) {
      used = library::nan_to_zero(used + item.frame.size.y);
      width = std::max(width, item.frame.size.x);
    }
    if (item.kind == Item::Kind::Fr) fr_total = library::nan_to_zero(fr_total + item.amount);
  }
  double region_height = initial_.size.y;
  double fr_free = 0;  // what the fractions share
  // In a region of 300 with 100 used, fractions of 1 and 3 get 50 and 150. The column then counts
  // as full, which leaves no free space for alignment. In an infinitely high region the fractions
  // get nothing.
  if (std::isfinite(region_height) && fr_total > 0) {
    fr_free = library::nan_to_zero(region_height - used);
    used = region_height;
  }
  auto share_of = [&](const Item& item) {
    double share = item.amount / fr_total * fr_free;
    // An overfull column gives a negative share and a zero total gives no finite one; both become
    // zero.
    return std::isfinite(share) ? std::max(share, 0.0) : 0.0;
  };
  for (Item& item : items_) {
    if (item.kind != Item::Kind::Fr || !item.child) continue;
    auto frame = lay_out_block_child(
        *item.child, *composer_.engine,
        LayoutRegion{{initial_.size.x, share_of(item)}, initial_.expand});
    if (!frame) return support::err(FlowStop::error(std::move(frame.error())));
    width = std::max(width, frame->size.x);
    item.frame = std::move(*frame);
  }

  Size size;
  // A column that does not expand is at least as wide as the insertion areas, yet the next line
  // keeps it within the region.
  if (!initial_.expand.x)
    width = std::max({width, composer_.page_area.width, composer_.column_area.width});
  size.x = initial_.expand.x ? initial_.size.x : std::min(width, initial_.size.x);
  size.y = initial_.expand.y ? region_height : std::min(used, region_height);
  support::expect(library::size_is_finite(size), "a flow's frame has a finite size");
  Frame out(size);
  double free = library::nan_to_zero(size.y - used);
  FixedAlignment ruler = FixedAlignment::Start;
  double y = 0;
  bool first_frame = true;
  for (Item& item : items_) {
    switch (item.kind) {
      case Item::Kind::Abs:
        y = library::nan_to_zero(y + item.amount);
        break;
      case Item::Kind::Fr: {
        double share = share_of(item);
        if (item.child) {
          double x = align_offset(item.child->align.x, size.x - item.frame.size.x);
          library::push_child_frame(out, {x, y}, std::move(item.frame));
        }
        y = library::nan_to_zero(y + share);
        break;
      }
      case Item::Kind::Frame: {
        // The ruler only moves on from start towards end, so a later frame cannot slide back over
        // an earlier one: with 60 free, a start-aligned frame after a centred one is also shifted
        // by 30.
        ruler = std::max(ruler, item.align.y);
        double x = align_offset(item.align.x, size.x - item.frame.size.x);
        double at = library::nan_to_zero(y + align_offset(ruler, free));
        if (first_frame && item.frame.baseline)
          out.baseline = library::nan_to_zero(*item.frame.baseline + at);
        first_frame = false;
        double h = item.frame.size.y;
        library::push_child_frame(out, {x, at}, std::move(item.frame));
        y = library::nan_to_zero(y + h);
        break;
      }
      case Item::Kind::Placed: {
        const PlacedChild& child = *item.placed;
        double w = item.frame.size.x, h = item.frame.size.y;
        double x = library::nan_to_zero(align_offset(child.align_x, size.x - w) +
                                        rel_of(child.dx_ratio, child.dx_abs, size.x));
        // A fixed element is aligned within the whole frame; any other sits where the flow has
        // arrived. In both cases y stays put, so what follows is not pushed down.
        double at = child.y_kind == PlacedChild::YAlign::Fixed
                        ? align_offset(child.align_y, size.y - h)
                        : library::nan_to_zero(y + align_offset(ruler, free));
        at = library::nan_to_zero(at + rel_of(child.dy_ratio, child.dy_abs, size.y));
        library::push_child_frame(out, {x, at}, std::move(item.frame));
        break;
      }
      case Item::Kind::Tag:
        library::push_frame_item(
            out, {0, library::nan_to_zero(y + align_offset(ruler, free))},
            library::FrameItem::tag(library::make_rc<library::TagItem>(*item.tag)));
        break;
    }
  }
  return out;
}

}  // namespace

FlowResult<Frame> distribute(FlowComposer& composer, const Regions& regions) {
  // Cloned before the run changes the work in place, so finalize can undo a whole column. For
  // stops other than a finish nothing is put back here.
  Snapshot init{composer.work->clone(), 0};
  Distributor distributor(composer, regions);
  auto forced = distributor.run();
  if (!forced) return support::err(std::move(forced.error()));
  return distributor.finalize(*forced, std::move(init));
}

// ---- Flows of lines, tags and relative spacing in one step ----
//
// A lone paragraph, a run of them: nested, one column, fitting the first
// region. Composed as the whole road above would compose them (the same
// frame), without the work, the composer, the insertion areas and the
// backups that road carries for what such a flow never holds.

namespace {

using library::nan_to_zero;

// The distributor's items for such a flow: spacing, tags and lines.
struct FlowLineItem {
  enum class Kind : uint8_t { Tag, Abs, Line };
  Kind kind = Kind::Abs;
  uint8_t weakness = 0;
  double amount = 0;  // Abs
  const Tag* tag = nullptr;
  const FlowLine* line = nullptr;

  bool weak_abs() const { return kind == Kind::Abs && weakness > 0; }
  // What the backward scans of weak spacing pass over.
  bool passed_over() const { return kind == Kind::Tag || (kind == Kind::Abs && weakness == 0); }
};

bool line_flow_child(const FlowChild& c) {
  return c.kind == FlowChild::Kind::Line || c.kind == FlowChild::Kind::Tag ||
         c.kind == FlowChild::Kind::RelSpacing;
}

// Follows Distributor's rules for this subset, with the pending tags and the height left held here
// instead of in the work. It only reads the children, so a run that gives up has nothing to undo
// and the whole road can start afresh. A change to spacing, line fitting or placement there must
// be made here too, or the two roads give different frames.
class LineDistributor {
 public:
  LineDistributor(const Regions& regions, size_t children)
      : regions_(regions), height_(nan_to_zero(regions.size.y)) {
    items_.reserve(children + 2);
  }

  // False where the distributor would end the region before the children
  // do.
  bool run(std::span<const FlowChild> children) {
    for (const FlowChild& child : children) {
      switch (child.kind) {
        case FlowChild::Kind::Tag:
          pending_.push_back(child.tag);
          break;
        case FlowChild::Kind::RelSpacing:
          rel_spacing(child);
          break;
        case FlowChild::Kind::Line:
          if (!line(*child.line)) return false;
          break;
        default:
          return false;
      }
    }
    // The children ran out: the column ends forced, with the tags still
    // pending.
    flush_pending_tags();
    return true;
  }

  Frame finalize() {
    trim_trailing_weak_spacing();
    double used = 0, width = 0;
    for (const FlowLineItem& item : items_) {
      if (item.kind == FlowLineItem::Kind::Abs) used = nan_to_zero(used + item.amount);
      if (item.kind == FlowLineItem::Kind::Line) {
        used = nan_to_zero(used + item.line->frame.size.y);
        width = std::max(width, item.line->frame.size.x);
      }
    }
    const double region_height = height_at_start();
    Size size;
    // The insertion areas' widths, both empty.
    if (!regions_.expand.x) width = std::max({width, 0.0, 0.0});
    size.x = regions_.expand.x ? regions_.size.x : std::min(width, regions_.size.x);
    size.y = regions_.expand.y ? region_height : std::min(used, region_height);
    support::expect(library::size_is_finite(size), "a flow's frame has a finite size");
    Frame out(size);
    const double free = nan_to_zero(size.y - used);
    FixedAlignment ruler = FixedAlignment::Start;
    double y = 0;
    bool first_frame = true;
    for (FlowLineItem& item : items_) {
      switch (item.kind) {
        case FlowLineItem::Kind::Abs:
          y = nan_to_zero(y + item.amount);
          break;
        case FlowLineItem::Kind::Line: {
          const FlowLine& line = *item.line;
          ruler = std::max(ruler, line.align.y);
          const double x = align_offset(line.align.x, size.x - line.frame.size.x);
          const double at = nan_to_zero(y + align_offset(ruler, free));
          if (first_frame && line.frame.baseline)
            out.baseline = nan_to_zero(*line.frame.baseline + at);
          first_frame = false;
          const double h = line.frame.size.y;
          // A copy, as the distributor's items hold: the line keeps its
          // frame, and the list they share is copied into the region's.
          library::push_child_frame(out, {x, at}, line.frame);
          y = nan_to_zero(y + h);
          break;
        }
        case FlowLineItem::Kind::Tag:
          library::push_frame_item(
              out, {0, nan_to_zero(y + align_offset(ruler, free))},
              library::FrameItem::tag(library::make_rc<library::TagItem>(*item.tag)));
          break;
      }
    }
    return out;
  }

 private:
  // The regions are not altered here, so this is still the height from before the first line;
  // height_ holds the rest.
  double height_at_start() const { return nan_to_zero(regions_.size.y); }
  // Compares the last height with what is left, not with the start: in a region of 100 with 40
  // used, a last of 100 counts as progress.
  bool may_progress() const {
    return !regions_.backlog.empty() || (regions_.last && *regions_.last != height_);
  }

  bool line(const FlowLine& line) {
    if (!length_fits(line.frame.size.y, height_) && may_progress()) return false;
    if (!length_fits(line.need, height_)) {
      const std::optional<double> next = regions_.next_height();
      if (next && length_fits(line.need, *next)) return false;
    }
    height_ = nan_to_zero(height_ - line.frame.size.y);
    flush_pending_tags();
    FlowLineItem item;
    item.kind = FlowLineItem::Kind::Line;
    item.line = &line;
    items_.push_back(item);
    return true;
  }

  void rel_spacing(const FlowChild& child) {
    const double amount = rel_of(child.ratio, child.abs, regions_.full);
    if (child.weakness == 0) return push_abs(amount, 0);
    if (items_.empty()) return;
    // The same merging as in the distributor, but without the fraction case, as a line is the only
    // other kind that can stop the scan.
    for (size_t i = items_.size(); i-- > 0;) {
      FlowLineItem& item = items_[i];
      if (item.passed_over()) continue;
      if (item.weak_abs()) {
        if (item.weakness < child.weakness) return;
        if (item.weakness > child.weakness || amount > item.amount) {
          height_ = nan_to_zero(height_ - (amount - item.amount));
          item.amount = amount;
          item.weakness = child.weakness;
        }
        return;
      }
      return push_abs(amount, child.weakness);  // a line
    }
  }

  void push_abs(double amount, uint8_t weakness) {
    height_ = nan_to_zero(height_ - amount);
    FlowLineItem item;
    item.kind = FlowLineItem::Kind::Abs;
    item.amount = amount;
    item.weakness = weakness;
    items_.push_back(item);
  }

  void flush_pending_tags() {
    for (const Tag* tag : pending_) {
      FlowLineItem item;
      item.kind = FlowLineItem::Kind::Tag;
      item.tag = tag;
      items_.push_back(item);
    }
    pending_.clear();
  }

  void trim_trailing_weak_spacing() {
    for (size_t i = items_.size(); i-- > 0;) {
      const FlowLineItem& item = items_[i];
      if (item.passed_over()) continue;
      if (item.weak_abs()) {
        height_ = nan_to_zero(height_ + item.amount);
        items_.remove(i);
      }
      return;
    }
  }

  const Regions& regions_;
  double height_;  // what is left of the region
  // In place for a paragraph of a few lines and its spacing.
  utils::InlineVec<FlowLineItem, 8> items_;
  utils::InlineVec<const Tag*, 4> pending_;
};

}  // namespace

std::optional<FrameList> compose_line_flow(std::span<const FlowChild> children,
                                           const FlowConfig& config, const Regions& regions) {
  // An empty result means that the flow was not composed here and needs the whole road.
  if (config.mode == FlowMode::Root || config.columns.count != 1) return std::nullopt;
  // An expanding flow with regions after this one fills them too.
  if (regions.expand.y && !regions.backlog.empty()) return std::nullopt;
  // Checked before any item is built, so one unsuited child near the end costs no layout work.
  if (!std::all_of(children.begin(), children.end(), line_flow_child)) return std::nullopt;
  LineDistributor distributor(regions, children.size());
  if (!distributor.run(children)) return std::nullopt;
  FrameList frames;
  // Sized first: growing an empty list moves the frame once more.
  frames.reserve(1);
  frames.push_back(distributor.finalize());
  return frames;
}

}  // namespace orvel::layout
