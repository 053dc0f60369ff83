#include "orvel-layout/pages/finalize.h"

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/introspection/counter.h"

namespace orvel::layout {

using library::Frame;
using library::FrameItem;
using library::Point;
using library::SourceResult;

namespace {

constexpr uint64_t kMaxCount = std::numeric_limits<uint64_t>::max();

uint64_t saturating_next(uint64_t n) { return n == kMaxCount ? n : n + 1; }

double add(double a, double b) {
  double s = a + b;
  return std::isnan(s) ? 0 : s;
}

// The update of the page counter the tag starts, if it starts one.
const library::CounterUpdateElem* page_update_of(const library::Tag& tag) {
  if (tag.kind != library::Tag::Kind::Start) return nullptr;
  library::ContentRef c = tag.content.as_content();
  if (c.elem != &library::element_record<library::CounterUpdateElem>()) return nullptr;
  const auto* update = static_cast<const library::CounterUpdateElem*>(c.header);
  return update->key.kind() == library::CounterKey::Kind::Page ? update : nullptr;
}

SourceResult<void> apply_page_update(library::EngineContext& engine,
                                     const library::CounterUpdateElem& update, library::SpanBits span,
                                     uint64_t& logical) {
  library::CounterState state{logical};
  LW_TRY_VOID(library::counter_update_apply(state, engine, update.update, span));
  // An update that leaves no numbers restarts the count.
  logical = state.empty() ? 1 : state[0];
  return {};
}

// Every update of the page counter on the page, groups included, in item
// order; the page's own number is read after them, so an update counts
// for the page it stands on. Groups nest as deep as content does, so the
// walk keeps its place in each open group on a stack of its own rather
// than on the native one. The body's group is read from its index when
// the index describes it.
SourceResult<void> apply_page_counter_updates(library::EngineContext& engine, const Frame& frame,
                                              const FrameTagIndex* body, uint64_t& logical) {
  std::vector<std::span<const library::FrameEntry>> open{frame.entries()};
  while (!open.empty()) {
    std::span<const library::FrameEntry>& rest = open.back();
    if (rest.empty()) {
      open.pop_back();
      continue;
    }
    const library::FrameEntry& entry = rest.front();
    rest = rest.subspan(1);
    if (entry.item.kind() == FrameItem::Kind::Group) {
      const Frame& inner = entry.item.as_group().frame;
      if (body && body->describes(inner)) {
        for (const FrameTagIndex::Entry& step : body->steps) {
          if (!step.page_update) continue;
          const library::Tag& tag = step.entry->item.as_tag();
          LW_TRY_VOID(apply_page_update(engine, *page_update_of(tag), tag.content.as_content().span,
                                        logical));
        }
        continue;
      }
      open.push_back(inner.entries());
      continue;
    }
    if (entry.item.kind() != FrameItem::Kind::Tag) continue;
    const library::Tag& tag = entry.item.as_tag();
    const library::CounterUpdateElem* update = page_update_of(tag);
    if (!update) continue;
    LW_TRY_VOID(apply_page_update(engine, *update, tag.content.as_content().span, logical));
  }
  return {};
}

}  // namespace

SourceResult<library::Page> finalize_page(library::EngineContext& engine, PageCounter& counter,
                                          std::vector<library::Tag>& pending, LaidOutPage page,
                                          library::SpanBits span) {
  // Left binding puts odd pages on the right, so their inside is on the
  // left; even pages (and odd ones under right binding) swap.
  bool swap_sides = ((static_cast<uint64_t>(page.binding) ^ counter.physical) & 1) == 0;
  const library::Sides<double>& m = page.margin;
  double x = page.two_sided && swap_sides ? m.right : m.left;
  library::Sides<double> bleed = page.bleed;
  if (page.bleed_two_sided && swap_sides) std::swap(bleed.left, bleed.right);

  library::Size size{add(page.inner.size.x, add(m.left, m.right)),
                     add(page.inner.size.y, add(m.top, m.bottom))};
  if (!std::isfinite(size.x) || !std::isfinite(size.y))
    return support::err(library::error_at(span, "page size must be finite"));

  Frame frame = library::frame_new(size);
  frame.kind = library::FrameKind::Hard;
  for (library::Tag& tag : pending)
    library::push_frame_item(frame, Point{},
                             FrameItem::tag(library::make_rc<library::TagItem>(std::move(tag))));
  pending.clear();

  // This order is also the order introspection meets the marginals'
  // elements in, and so decides how their counters resolve.
  Point outer_corner{-bleed.left, -bleed.top};
  if (page.background) library::push_child_frame(frame, outer_corner, std::move(*page.background));
  if (page.header) library::push_child_frame(frame, Point{x, 0}, std::move(*page.header));
  library::push_child_frame(frame, Point{x, m.top}, std::move(page.inner));
  if (page.footer) {
    double y = add(size.y, -page.footer->size.y);
    library::push_child_frame(frame, Point{x, y}, std::move(*page.footer));
  }
  if (page.foreground) library::push_child_frame(frame, outer_corner, std::move(*page.foreground));

  LW_TRY_VOID(apply_page_counter_updates(engine, frame, page.inner_tags.get(), counter.logical));
  uint64_t number = counter.logical;
  counter.physical = saturating_next(counter.physical);
  // Saturates like the physical count: an update to the largest number
  // must not wrap the next page round to 0.
  counter.logical = saturating_next(counter.logical);

  library::Page out;
  out.frame = std::move(frame);
  out.fill = std::move(page.fill);
  out.numbering = std::move(page.numbering);
  out.supplement = std::move(page.supplement);
  out.bleed = bleed;
  out.number = number;
  return out;
}

}  // namespace orvel::layout
