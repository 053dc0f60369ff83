/*
 * Finds the footnotes whose markers stand in laid-out content and sets their entries into the
 * column's insertion area. A frame is searched for footnote start tags, and each note found is
 * laid out into the height the flow can spare. A placed entry is reported as a relayout stop, so
 * that the column is composed again with less room. Notes that have to wait go to the composer's
 * queue, and the later frames of a broken entry become its spill. The skips of the work, the page
 * area and the column area let repeated passes end, since a location listed there is not placed
 * again.
 */
#include "flow/flow.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/model/footnote.h"

namespace orvel::layout {

using library::FootnoteElem;

namespace {

bool is_footnote(const Value& content) {
  return content.is(library::ValueKind::Content) &&
         content.as_content().elem == &library::element_record<FootnoteElem>();
}

// The cast is unchecked, so `note` must have passed `is_footnote` first.
const FootnoteElem& footnote_of(const Value& note) {
  return static_cast<const FootnoteElem&>(*note.as_content().header);
}

// The work's skips come from finished areas; those of the two areas belong to placements still
// being composed.
bool placed_already(const FlowComposer& composer, library::Location location) {
  return composer.work->skips->count(location) > 0 || composer.page_area.skipped(location) ||
         composer.column_area.skipped(location);
}

// A column laid out again meets its markers again: a note queued on the
// first attempt is not queued a second time.
void queue_note(FlowComposer& composer, const Value& note, library::Location location) {
  for (const Value& queued : composer.footnote_queue)
    if (footnote_of(queued).location == location) return;
  composer.footnote_queue.push_back(note);
}

}  // namespace

// `dy` sums the offsets of the enclosing groups: a tag at 12 in a group at 30 is reported at 42.
// Only start tags count, so a note is not found again at its end tag.
void find_footnotes_in_frame(const Frame& frame, double dy, std::vector<FoundFootnote>& out) {
  for (const library::FrameEntry& e : frame.entries()) {
    using K = library::FrameItem::Kind;
    if (e.item.kind() == K::Group) {
      find_footnotes_in_frame(e.item.as_group().frame, dy + e.pos.y, out);
    } else if (e.item.kind() == K::Tag) {
      const Tag& tag = e.item.as_tag();
      if (tag.kind == Tag::Kind::Start && is_footnote(tag.content))
        out.push_back({library::nan_to_zero(dy + e.pos.y), tag.content});
    }
  }
}

FlowResult<void> place_frame_footnotes(FlowComposer& composer, const Regions& regions,
                                       const Frame& frame, double need, bool breakable,
                                       bool migratable) {
  // Other modes report success and leave the tags in their frame.
  if (composer.config->mode != FlowMode::Root) return {};
  std::vector<FoundFootnote> found;
  // Pending tags belong to no frame yet, so they count as standing at the top, before the frame's
  // own notes.
  for (const Tag* tag : *composer.work->tags)
    if (tag->kind == Tag::Kind::Start && is_footnote(tag->content)) found.push_back({0, tag->content});
  find_footnotes_in_frame(frame, 0, found);
  if (found.empty()) return {};

  // The distributor's height stays as it is: the relayout gives the room.
  Regions room = regions;
  bool relayout = false;
  for (size_t i = 0; i < found.size(); ++i) {
    // A breakable frame must keep only the part down to the marker beside the note, an unbreakable
    // one its whole need. With a marker at 40 and a need of 120, that is 40 or 120.
    double flow_need = breakable ? found[i].y : need;
    // Only the first note may send the frame on to the next region: by the second, an earlier
    // entry may already stand in the column area.
    auto placed = place_footnote(composer, found[i].note, room, flow_need,
                                 i == 0 && migratable && !breakable);
    if (placed) continue;
    // A relayout is held back until the loop ends, so one pass handles all notes of the frame.
    // Other stops leave at once.
    if (placed.error().kind != FlowStop::Kind::Relayout) return placed;
    relayout = true;
  }
  if (relayout) return support::err(FlowStop::relayout(PlacementScope::Column));
  return {};
}

// Success means that nothing changed in the column: the note is a reference, is placed already or
// was queued. A placed entry returns a relayout stop and leaves `regions` shorter by what it took.
FlowResult<void> place_footnote(FlowComposer& composer, const Value& note, Regions& regions,
                                double need, bool migratable) {
  const FootnoteElem& footnote = footnote_of(note);
  support::expect(footnote.location.has_value(), "a placed footnote has a location");
  library::Location location = *footnote.location;
  // A footnote that repeats another's number has no entry of its own.
  if (footnote.body.is_reference()) return {};
  if (placed_already(composer, location)) return {};
  // While an earlier note is unfinished, later ones line up behind it, which keeps the entries in
  // order.
  if (composer.footnote_spill || !composer.footnote_queue.empty()) {
    queue_note(composer, note, location);
    return {};
  }

  const FlowConfig& config = *composer.config;
  const FlowFootnotes& settings = config.footnotes;
  std::optional<Frame> separator;
  double separator_cost = 0;
  // The first entry of the column also pays for the separator. It is only measured here and joins
  // the area once the entry is sure to be placed.
  if (composer.column_area.footnotes.empty()) {
    auto laid = lay_out_single_frame(
        *composer.engine, library::ContentValue{settings.separator}, Locator{}, config.shared,
        LayoutRegion{{regions.size.x, regions.full}, {settings.expand, false}});
    if (!laid) return support::err(FlowStop::error(std::move(laid.error())));
    separator_cost = library::nan_to_zero(settings.clearance + laid->size.y);
    separator = std::move(*laid);
  }

  Regions entry_regions = regions;
  entry_regions.expand.y = false;
  // With 700 left, a need of 100, a separator cost of 12 and a gap of 6, the entry gets 582.
  entry_regions.size.y =
      library::nan_to_zero(regions.size.y - (need + separator_cost + settings.gap));
  // The entry's location and locator derive from the note's location, not from a running count, so
  // laying out the column again does not change them.
  library::Location entry_location = library::footnote_entry_location(location);
  Value entry = library::footnote_entry_for(note);
  entry.set_span(note.as_content().span);
  library::make_content_unique(entry)->location = entry_location;
  auto frames = lay_out_into_regions_entry(*composer.engine, library::ContentValue{entry},
                                           Locator{entry_location.hash, nullptr}, config.shared,
                                           entry_regions);
  if (!frames) return support::err(FlowStop::error(std::move(frames.error())));
  support::expect(!frames->empty(), "a footnote entry gives a frame");
  std::vector<FoundFootnote> nested;
  for (Frame& f : *frames) {
    library::set_frame_parent(f, library::FrameParent{location, true});
    find_footnotes_in_frame(f, 0, nested);
  }

  const Frame& first = frames->front();
  // An empty first frame followed by a filled one means that the entry found no room to begin
  // here. An entry that is empty throughout is placed as usual.
  bool cannot_start = first.empty() && std::any_of(frames->begin() + 1, frames->end(),
                                                   [](const Frame& f) { return !f.empty(); });
  if (cannot_start) {
    bool may_progress = library::regions_may_progress(regions);
    if (migratable && may_progress) return support::err(FlowStop::finish(false));
    // With no further progress possible and no flow content to keep, waiting would gain nothing,
    // so the entry is placed with its empty first frame and the rest spills.
    if (may_progress || need != 0) {
      queue_note(composer, note, location);
      return {};
    }
  }

  if (separator) {
    composer.column_area.set_separator(std::move(*separator), settings.clearance);
    regions.size.y = library::nan_to_zero(regions.size.y - separator_cost);
  }
  double first_height = first.size.y;
  composer.column_area.push_footnote(std::move(frames->front()), settings.gap);
  // This is what makes the next pass over the same marker return early.
  composer.column_area.skips.push_back(location);
  regions.size.y = library::nan_to_zero(regions.size.y - (settings.gap + first_height));
  if (frames->size() > 1) {
    FootnoteSpill spill;
    spill.note = note;
    spill.frames.assign(std::make_move_iterator(frames->begin() + 1),
                        std::make_move_iterator(frames->end()));
    composer.footnote_spill = std::move(spill);
  }

  // A nested note is never migratable: its marker stands in the entry just
  // placed, which moving the parent's marker on would leave behind, and the
  // nested note would then never be met again.
  for (const FoundFootnote& inner : nested) {
    // If the parent's entry spilled, this call queues the inner note. Its relayout stop can be
    // dropped because the parent returns one anyway.
    auto placed = place_footnote(composer, inner.note, regions, need, false);
    if (!placed && placed.error().kind != FlowStop::Kind::Relayout) return placed;
  }
  return support::err(FlowStop::relayout(PlacementScope::Column));
}

}  // namespace orvel::layout
