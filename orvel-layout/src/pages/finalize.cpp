#include "orvel-layout/pages/finalize.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/quick_hasher128.h"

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

// Calls `on_update` with every tag in a frame that starts an update of
// the page counter, groups included, in item order, until one fails.
// Groups nest as deep as content does, so the walk keeps its place in each
// open group on a stack of its own rather than on the native one. The list
// the index describes (the frame's own or a group's) is read from the
// index.
template <class OnUpdate>
SourceResult<void> each_page_counter_update(const Frame& frame, const FrameTagIndex* index,
                                            OnUpdate&& on_update) {
  auto indexed = [&]() -> SourceResult<void> {
    for (uint32_t at : index->page_updates) {
      LW_TRY_VOID(on_update(index->steps[at].entry->item.as_tag()));
    }
    return {};
  };
  if (index && index->describes(frame)) return indexed();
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
      if (index && index->describes(inner)) {
        LW_TRY_VOID(indexed());
        continue;
      }
      open.push_back(inner.entries());
      continue;
    }
    if (entry.item.kind() != FrameItem::Kind::Tag) continue;
    const library::Tag& tag = entry.item.as_tag();
    if (!page_update_of(tag)) continue;
    LW_TRY_VOID(on_update(tag));
  }
  return {};
}

SourceResult<void> apply_page_counter_updates(library::EngineContext& engine, const Frame& frame,
                                              const FrameTagIndex* index, uint64_t& logical) {
  return each_page_counter_update(frame, index, [&](const library::Tag& tag) {
    return apply_page_update(engine, *page_update_of(tag), tag.content.as_content().span, logical);
  });
}

// A part of the page frame (background, header, body, footer, foreground,
// in that order) and where it goes; a part the page lacks is left out.
struct PagePart {
  std::optional<Frame> frame;
  Point at;
};
constexpr size_t kPageParts = 5;
constexpr size_t kBodyPart = 2;
using PageParts = std::array<PagePart, kPageParts>;

// Pending tags at the origin, then the parts. This order is also the order
// introspection meets the marginals' elements in, and so decides how their
// counters resolve.
Frame assemble_page(library::Size size, std::vector<library::Tag>& pending, PageParts parts) {
  Frame frame = library::frame_new(size);
  frame.kind = library::FrameKind::Hard;
  for (library::Tag& tag : pending)
    library::push_frame_item(frame, Point{},
                             FrameItem::tag(library::make_rc<library::TagItem>(std::move(tag))));
  pending.clear();
  for (PagePart& part : parts)
    if (part.frame) library::push_child_frame(frame, part.at, std::move(*part.frame));
  return frame;
}

// Everything assembling a page without pending tags reads of its parts,
// each part's items named by the address of their list; numbers as bit
// patterns, so that equal plans assemble alike.
struct PagePlan {
  struct Part {
    const void* items = nullptr;
    uint64_t width = 0, height = 0, x = 0, y = 0, baseline = 0;
    bool present = false, hard = false, has_baseline = false;
    bool operator==(const Part&) const = default;
  };
  uint64_t width = 0, height = 0;
  std::array<Part, kPageParts> parts;
  bool operator==(const PagePlan&) const = default;
};

PagePlan page_plan(library::Size size, const PageParts& parts) {
  PagePlan plan{std::bit_cast<uint64_t>(size.x), std::bit_cast<uint64_t>(size.y), {}};
  for (size_t i = 0; i < kPageParts; ++i) {
    if (!parts[i].frame) continue;
    const Frame& f = *parts[i].frame;
    plan.parts[i] = {f.shared_items().get(),
                     std::bit_cast<uint64_t>(f.size.x),
                     std::bit_cast<uint64_t>(f.size.y),
                     std::bit_cast<uint64_t>(parts[i].at.x),
                     std::bit_cast<uint64_t>(parts[i].at.y),
                     std::bit_cast<uint64_t>(f.baseline.value_or(0)),
                     true,
                     f.kind == library::FrameKind::Hard,
                     f.baseline.has_value()};
  }
  return plan;
}

// The key never leaves the process and a hit is checked against the plan,
// so the plan's words go through the quick hash in one block.
utils::Hash128 page_plan_key(const PagePlan& plan) {
  constexpr size_t kPartWords = 7;
  std::array<uint64_t, 2 + kPageParts * kPartWords> words;
  size_t n = 0;
  words[n++] = plan.width;
  words[n++] = plan.height;
  for (const PagePlan::Part& p : plan.parts) {
    words[n++] = reinterpret_cast<uintptr_t>(p.items);
    for (uint64_t word : {p.width, p.height, p.x, p.y, p.baseline}) words[n++] = word;
    words[n++] = uint64_t{p.present} | uint64_t{p.hard} << 1 | uint64_t{p.has_baseline} << 2;
  }
  return utils::quick_hash128(words.data(), n * sizeof(uint64_t));
}

// A page's frame with the parts it was assembled from, held so that no
// other list takes their addresses while the entry lives (and, shared,
// their lists stay as they are).
struct AssembledPage {
  PagePlan plan;
  PageParts parts;
  Frame frame;
};

// A book laid out again takes most of its pages' parts from the memo, the
// very lists of the layout before, and copying a shared body into its page
// entry by entry is then most of finishing the page: the frame made from
// the same parts is taken again instead.
// `holders` counts the holders of the body's list besides the parts and
// the index.
Frame assembled_page(library::Size size, PageParts parts, const FrameTagIndex* index,
                     int64_t holders = 0) {
  std::vector<library::Tag> none;
  // A body that no one but the page and its index holds (no memo) cannot
  // come again: kept, it would only hold its list.
  const Frame& body = *parts[kBodyPart].frame;
  const int64_t own = 1 + holders + (index && index->describes(body) ? 1 : 0);
  if (!utils::memoization_enabled() || (body.shared_items() && body.shared_items().use_count() <= own))
    return assemble_page(size, none, std::move(parts));
  static utils::MemoCache<std::shared_ptr<const AssembledPage>> cache("assemble_page");
  const PagePlan plan = page_plan(size, parts);
  const utils::Hash128 key = page_plan_key(plan);
  bool stored = false;
  if (auto kept = cache.find(key, stored); kept && kept->output->plan == plan)
    return kept->output->frame;
  auto made = std::make_shared<AssembledPage>(AssembledPage{plan, parts, {}});
  made->frame = assemble_page(size, none, std::move(parts));
  if (stored)
    cache.insert(key, {}, made);
  else
    cache.insert_new(key, {}, made);
  return made->frame;
}

// Where a page's parts go on the side its physical number puts it.
struct PagePlacement {
  library::Size size;
  double x = 0;
  library::Sides<double> bleed;
};

PagePlacement page_placement(const LaidOutPage& page, uint64_t physical) {
  // Left binding puts odd pages on the right, so their inside is on the
  // left; even pages (and odd ones under right binding) swap.
  bool swap_sides = ((static_cast<uint64_t>(page.binding) ^ physical) & 1) == 0;
  const library::Sides<double>& m = page.margin;
  PagePlacement out;
  out.x = page.two_sided && swap_sides ? m.right : m.left;
  out.bleed = page.bleed;
  if (page.bleed_two_sided && swap_sides) std::swap(out.bleed.left, out.bleed.right);
  out.size = library::Size{add(page.inner.size.x, add(m.left, m.right)),
                           add(page.inner.size.y, add(m.top, m.bottom))};
  return out;
}

bool is_finite(library::Size size) { return std::isfinite(size.x) && std::isfinite(size.y); }

// The page's parts at their places; the frames are taken from `page`.
template <class Page>
PageParts page_parts(Page&& page, const PagePlacement& at) {
  const library::Sides<double>& m = page.margin;
  Point outer_corner{-at.bleed.left, -at.bleed.top};
  const double footer_y = page.footer ? add(at.size.y, -page.footer->size.y) : 0;
  return PageParts{PagePart{std::forward<Page>(page).background, outer_corner},
                   PagePart{std::forward<Page>(page).header, Point{at.x, 0}},
                   PagePart{std::forward<Page>(page).inner, Point{at.x, m.top}},
                   PagePart{std::forward<Page>(page).footer, Point{at.x, footer_y}},
                   PagePart{std::forward<Page>(page).foreground, outer_corner}};
}

}  // namespace

bool has_page_counter_updates(const LaidOutPage& page) {
  bool found = false;
  auto note = [&](const library::Tag&) -> SourceResult<void> {
    found = true;
    return {};
  };
  for (const std::optional<Frame>* part :
       {&page.background, &page.header, &page.footer, &page.foreground})
    if (*part) (void)each_page_counter_update(**part, nullptr, note);
  (void)each_page_counter_update(page.inner, page.inner_tags.get(), note);
  return found;
}

std::optional<AssembledAhead> assemble_page_ahead(const LaidOutPage& page, uint64_t physical) {
  const PagePlacement at = page_placement(page, physical);
  if (!is_finite(at.size)) return std::nullopt;
  // The page keeps its body until it is finalized: one holder more.
  Frame frame = assembled_page(at.size, page_parts(page, at), page.inner_tags.get(), 1);
  return AssembledAhead{std::bit_cast<uint64_t>(at.x), std::bit_cast<uint64_t>(at.bleed.left),
                        std::move(frame)};
}

SourceResult<library::Page> finalize_page(library::EngineContext& engine, PageCounter& counter,
                                          std::vector<library::Tag>& pending, LaidOutPage page,
                                          library::SpanBits span, AssembledAhead* ahead) {
  const PagePlacement at = page_placement(page, counter.physical);
  if (!is_finite(at.size)) return support::err(library::error_at(span, "page size must be finite"));
  // Only the body's place across and the left bleed depend on the side.
  const bool ahead_fits = ahead && pending.empty() &&
                          ahead->x == std::bit_cast<uint64_t>(at.x) &&
                          ahead->bleed_left == std::bit_cast<uint64_t>(at.bleed.left);
  const bool page_updates = page.page_updates;
  PageParts parts = page_parts(std::move(page), at);
  // The page's own number is read after the updates on it, so an update
  // counts for the page it stands on. They are read from the parts before
  // these are assembled, in the order the page frame holds them, so the
  // body's come from its index wherever the assembly puts its items.
  for (const library::Tag& tag : pending) {
    const library::CounterUpdateElem* update = page_update_of(tag);
    if (!update) continue;
    LW_TRY_VOID(apply_page_update(engine, *update, tag.content.as_content().span, counter.logical));
  }
  // Looked for where the page was laid out: most pages hold no update, and
  // walking their parts here would keep the joining thread reading memory
  // the workers wrote.
  for (size_t i = 0; i < kPageParts && page_updates; ++i) {
    if (!parts[i].frame) continue;
    const FrameTagIndex* index = i == kBodyPart ? page.inner_tags.get() : nullptr;
    LW_TRY_VOID(apply_page_counter_updates(engine, *parts[i].frame, index, counter.logical));
  }
  if (ahead_fits) ahead->taken = true;
  Frame frame = ahead_fits       ? std::move(ahead->frame)
                : pending.empty() ? assembled_page(at.size, std::move(parts), page.inner_tags.get())
                                  : assemble_page(at.size, pending, std::move(parts));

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
  out.bleed = at.bleed;
  out.number = number;
  return out;
}

}  // namespace orvel::layout
