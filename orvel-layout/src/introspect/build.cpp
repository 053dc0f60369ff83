#include "orvel-layout/introspect/build.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "orvel-library/layout/frame.h"
#include "orvel-utils/finite.h"
#include "orvel-utils/hash128_map.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"

namespace orvel::layout {

using library::Frame;
using library::FrameItem;
using library::Location;
using library::PagedPosition;
using library::Point;
using library::Transform;
using library::Value;

// Named, not anonymous: the header names what a page's findings hold.
namespace introspect_build {

// The element stays where it was found, in a page or an index, both of
// which outlive the build. `ordinal` is its place among its page's starts
// in the order the walk met them. The page is left 0: the build numbers
// the pages and never writes the findings, which a kept walk shares.
struct StartEntry {
  const Value* content;
  // Read from the element where it was found, so the build reads none.
  const library::ElementRecord* elem;
  utils::Hash128 location;
  std::optional<uint64_t> label;
  PagedPosition at;
  uint32_t ordinal;
};
struct EndEntry {
  Location location;
  utils::Hash128 key;
};
using Discovered = std::variant<StartEntry, EndEntry>;
using DiscoveredList = std::vector<Discovered>;

// What one page holds, in the order its walk met it: its own entries, what
// its groups laid out for other elements (by that element, in closing
// order) and its link targets. Pages are walked apart, so which elements
// were met before is settled afterwards, across pages, in walk order.
struct PageFinds {
  DiscoveredList list;
  std::vector<std::pair<utils::Hash128, DiscoveredList>> insertions;
  std::vector<Location> links;
  uint32_t starts = 0;
  // Every start's location, by ordinal: settling which starts count reads
  // these alone.
  std::vector<utils::Hash128> start_locations;
};
using SharedFinds = std::shared_ptr<const PageFinds>;

namespace {

using utils::finite_or_zero;
double sum_or_zero(double a, double b) {
  double s = a + b;
  return std::isnan(s) ? 0 : s;
}

// x times the first column plus y times the second plus the translation;
// a product that is not finite counts as 0, so an infinite scale in a
// group cannot carry a position off to infinity.
Point map_point(const Transform& t, Point p) {
  return Point{sum_or_zero(sum_or_zero(finite_or_zero(p.x * t.a), finite_or_zero(p.y * t.c)), t.e),
               sum_or_zero(sum_or_zero(finite_or_zero(p.x * t.b), finite_or_zero(p.y * t.d)), t.f)};
}

// Positions are left on page 0: pages may be walked before their number
// is known, and the build numbers them.
class PageWalk {
 public:
  // The page's body index, trusted for the one list it describes.
  void use_index(const FrameTagIndex* index) { index_ = index; }

  void frame(const Frame& frame, const Transform& transform) {
    if (index_ && index_->describes(frame)) {
      replay(*index_, transform);
      return;
    }
    for (const library::FrameEntry& entry : frame.entries()) {
      const FrameItem& item = entry.item;
      switch (item.kind()) {
        case FrameItem::Kind::Group: {
          const library::GroupItem& group = item.as_group();
          Transform t = group_transform(transform, entry);
          if (!group.parent) {
            this->frame(group.frame, t);
            break;
          }
          open_insertion();
          this->frame(group.frame, t);
          close_insertion(*group.parent);
          break;
        }
        case FrameItem::Kind::Link:
          link(item.as_link());
          break;
        case FrameItem::Kind::Tag:
          tag(item.as_tag(), map_point(transform, entry.pos));
          break;
        case FrameItem::Kind::Text:
        case FrameItem::Kind::Shape:
        case FrameItem::Kind::Image:
          break;
      }
    }
  }

  PageFinds finish() {
    support::expect(stack_.empty(), "every insertion of a page to have been closed");
    finds_.list = std::move(current_);
    return std::move(finds_);
  }

 private:
  static Transform group_transform(const Transform& outer, const library::FrameEntry& entry) {
    return library::transform_compose(
        library::transform_compose(outer, Transform::translate(entry.pos.x, entry.pos.y)),
        entry.item.as_group().transform);
  }

  // What a group laid out for another element is listed with that
  // element, wherever the element itself stands.
  void open_insertion() {
    stack_.push_back(std::move(current_));
    current_ = {};
  }
  void close_insertion(const library::FrameParent& parent) {
    support::expect(!stack_.empty(), "insertion to have been started");
    DiscoveredList collected = std::exchange(current_, std::move(stack_.back()));
    stack_.pop_back();
    finds_.insertions.emplace_back(parent.location.hash, std::move(collected));
  }

  void link(const library::LinkItem& link) {
    if (link.dest.kind == library::Destination::Kind::Location)
      finds_.links.push_back(link.dest.location);
  }

  // The walk above over the index's steps only, each group's transform
  // composed as the walk composes it, so every point comes out the same.
  void replay(const FrameTagIndex& index, const Transform& transform) {
    std::vector<Transform> outer;
    Transform t = transform;
    for (const FrameTagIndex::Entry& step : index.steps) {
      const library::FrameEntry& entry = *step.entry;
      switch (step.step) {
        case FrameTagIndex::Step::Open:
          outer.push_back(t);
          t = group_transform(t, entry);
          if (entry.item.as_group().parent) open_insertion();
          break;
        case FrameTagIndex::Step::Close:
          t = outer.back();
          outer.pop_back();
          if (const auto& parent = entry.item.as_group().parent) close_insertion(*parent);
          break;
        case FrameTagIndex::Step::Tag:
          if (!step.introspectable) break;
          if (!step.located)
            tag(entry.item.as_tag(), map_point(t, entry.pos));
          else if (step.kind == library::Tag::Kind::End)
            current_.push_back(EndEntry{Location{step.location}, step.key});
          else
            start(step.content, step.location, step.label, map_point(t, step.pos));
          break;
        case FrameTagIndex::Step::Link:
          link(entry.item.as_link());
          break;
      }
    }
  }

  void tag(const library::Tag& tag, Point at) {
    if (!tag.introspectable) return;
    if (tag.kind == library::Tag::Kind::End) {
      current_.push_back(EndEntry{tag.location, tag.key});
      return;
    }
    const library::ContentHeader& header = *tag.content.as_content().header;
    support::expect(header.location.has_value(), "a start tag's element to be located");
    start(tag.content, header.location->hash, header.label, at);
  }

  void start(const Value& content, utils::Hash128 location, const std::optional<uint64_t>& label,
             Point at) {
    current_.push_back(StartEntry{&content, content.as_content().elem, location, label,
                                  PagedPosition{0, at.x, at.y}, finds_.starts++});
    finds_.start_locations.push_back(location);
  }

  const FrameTagIndex* index_ = nullptr;
  PageFinds finds_;
  DiscoveredList current_;
  std::vector<DiscoveredList> stack_;
};

// Which starts count: by page, one flag per start in ordinal order, set
// for an element met before.
struct DroppedStarts {
  std::vector<size_t> first;  // by page, the index of its first flag
  std::vector<bool> dropped;
  size_t kept = 0;
  bool at(size_t page, uint32_t ordinal) const { return dropped[first[page] + ordinal]; }
};

// Takes the pages' finds in page order and feeds the builder.
class Assembler {
 public:
  Assembler(library::DocumentIntrospector::Builder& builder, const DroppedStarts& dropped)
      : builder_(builder), dropped_(dropped) {}

  void add(size_t page, const PageFinds& finds) {
    for (const Location& target : finds.links) builder_.link_target(target);
    for (const auto& [parent, inner] : finds.insertions)
      insertions_.try_emplace(parent, {}).first->push_back(Listed{page, &inner});
    pages_.push_back(Listed{page, &finds.list});
  }

  // Feeds the builder in the order of discovery, each element directly
  // followed by what was laid out for it elsewhere.
  void assemble() {
    for (const Listed& listed : pages_) insert(listed);
  }

 private:
  // A list of a page's findings, by the page it was found on.
  struct Listed {
    size_t page;
    const DiscoveredList* list;
  };

  // The builder reads nothing of the elements themselves: what it files
  // was taken from them where the pages were walked.
  void insert(const Listed& listed) {
    for (const Discovered& d : *listed.list) {
      if (auto* end = std::get_if<EndEntry>(&d)) {
        builder_.end(end->location, end->key);
        continue;
      }
      const auto& start = std::get<StartEntry>(d);
      if (dropped_.at(listed.page, start.ordinal)) continue;
      builder_.start_held(*start.content, start.elem, start.location, start.label,
                          PagedPosition{listed.page + 1, start.at.x, start.at.y});
      if (insertions_.empty()) continue;
      // Taken once: an element is met only once here.
      if (auto* found = insertions_.find(start.location)) {
        std::vector<Listed> taken = std::move(*found);
        for (const Listed& inner : taken) insert(inner);
      }
    }
  }

  library::DocumentIntrospector::Builder& builder_;
  const DroppedStarts& dropped_;
  std::vector<Listed> pages_;
  utils::Hash128Map<std::vector<Listed>> insertions_;
};

// Only the first start of an element counts, in the order the walks met
// them, page by page: every start but the first of its location is
// dropped, found with a table sized for every start (the count is known,
// so it never grows).
DroppedStarts drop_repeated_starts(const std::vector<SharedFinds>& found) {
  DroppedStarts out;
  out.first.reserve(found.size());
  size_t starts = 0;
  for (const SharedFinds& finds : found) {
    out.first.push_back(starts);
    starts += finds->starts;
  }
  out.dropped.resize(starts);
  utils::Hash128Map<bool> met;
  met.reserve(starts);
  size_t at = 0;
  for (const SharedFinds& finds : found)
    for (const utils::Hash128& location : finds->start_locations) {
      const bool again = !met.try_emplace(location, true).second;
      out.dropped[at++] = again;
      out.kept += again ? 0 : 1;
    }
  return out;
}

PageFinds walk_page(const Frame& frame, const FrameTagIndex* body) {
  PageWalk walk;
  walk.use_index(body);
  walk.frame(frame, Transform::identity());
  return walk.finish();
}

}  // namespace
}  // namespace introspect_build

library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages) {
  return build_document_introspector(pages, {});
}

PageFindings::PageFindings() = default;
PageFindings::PageFindings(std::shared_ptr<const introspect_build::PageFinds> finds)
    : finds_(std::move(finds)) {}
PageFindings::PageFindings(PageFindings&&) noexcept = default;
PageFindings& PageFindings::operator=(PageFindings&&) noexcept = default;
PageFindings::~PageFindings() = default;

PageFindings find_on_page(const Frame& frame, const FrameTagIndex* body) {
  return PageFindings(
      std::make_shared<const introspect_build::PageFinds>(introspect_build::walk_page(frame, body)));
}

namespace {

// A page's walk with the frame and the index it read, held so that no
// other list or index takes their addresses while the entry lives.
struct KeptPageWalk {
  Frame frame;
  std::shared_ptr<const FrameTagIndex> body;
  introspect_build::PageFinds finds;
};

// What the elements of a built introspector live in.
struct KeptForElements {
  std::shared_ptr<const std::vector<library::Page>> pages;  // or each page's items:
  std::vector<library::Rc<library::FrameItems>> frames;
  std::vector<std::shared_ptr<const FrameTagIndex>> bodies;
  // The findings, whose kept walks hold a frame and index of their own.
  std::vector<introspect_build::SharedFinds> finds;
};

}  // namespace

PageFindings find_on_shared_page(const Frame& frame, const std::shared_ptr<const FrameTagIndex>& body) {
  // A frame no one else holds (no memo) cannot come again.
  if (!utils::memoization_enabled() || !frame.shared_items() || frame.shared_items().use_count() <= 1)
    return find_on_page(frame, body.get());
  static utils::MemoCache<std::shared_ptr<const KeptPageWalk>> cache("find_on_page");
  utils::Hasher h;
  h.write_u64(reinterpret_cast<uintptr_t>(frame.shared_items().get()));
  h.write_u64(reinterpret_cast<uintptr_t>(body.get()));
  const utils::Hash128 key = h.finish();
  bool stored = false;
  std::shared_ptr<const KeptPageWalk> kept;
  if (auto found = cache.find(key, stored);
      found && found->output->frame.shared_items().get() == frame.shared_items().get() &&
      found->output->body == body) {
    kept = found->output;
  } else {
    auto made = std::make_shared<KeptPageWalk>(KeptPageWalk{frame, body, {}});
    made->finds = introspect_build::walk_page(made->frame, made->body.get());
    kept = made;
    if (stored)
      cache.insert(key, {}, kept);
    else
      cache.insert_new(key, {}, kept);
  }
  // Shared as they are, holding the walk: the build never writes them.
  return PageFindings(std::shared_ptr<const introspect_build::PageFinds>(kept, &kept->finds));
}

library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages,
    std::span<const std::shared_ptr<const FrameTagIndex>> bodies) {
  return build_document_introspector(pages, bodies, {});
}

namespace {

// The build over the pages, with the findings made ahead for those that
// have them (the others, left empty, are walked here). `kept` comes
// holding what the pages' elements live in, or nothing: then each page's
// list of items is held.
library::Rc<library::DocumentIntrospector> build_from(
    std::span<const library::Page> pages,
    std::span<const std::shared_ptr<const FrameTagIndex>> bodies,
    std::vector<introspect_build::SharedFinds> found, std::shared_ptr<KeptForElements> kept) {
  auto body = [&](size_t i) { return i < bodies.size() ? bodies[i].get() : nullptr; };
  std::vector<size_t> unwalked;
  for (size_t i = 0; i < pages.size(); ++i)
    if (!found[i]) unwalked.push_back(i);
  // Each page's walk reads only that page, so the walks run on the pool,
  // a few pages to a job, each into its page's own slot.
  constexpr size_t kPagesPerJob = 8;
  const size_t jobs = (unwalked.size() + kPagesPerJob - 1) / kPagesPerJob;
  utils::parallel_map(jobs, [&](size_t job) {
    const size_t end = std::min(unwalked.size(), (job + 1) * kPagesPerJob);
    for (size_t k = job * kPagesPerJob; k < end; ++k) {
      const size_t i = unwalked[k];
      found[i] = std::make_shared<const introspect_build::PageFinds>(
          introspect_build::walk_page(pages[i].frame, body(i)));
    }
    return 0;
  });

  const introspect_build::DroppedStarts dropped = introspect_build::drop_repeated_starts(found);
  library::DocumentIntrospector::Builder builder;
  builder.reserve(dropped.kept);
  // The elements are filed where the walks found them: in the pages'
  // frames, their body indices and the walks kept for frames given again.
  if (!kept->pages) {
    kept->frames.reserve(pages.size());
    for (const library::Page& page : pages) kept->frames.push_back(page.frame.shared_items());
    for (size_t i = 0; i < pages.size(); ++i)
      if (body(i)) kept->bodies.push_back(bodies[i]);
  }
  for (const library::Page& page : pages) builder.page(page.numbering, page.supplement);
  introspect_build::Assembler assembler(builder, dropped);
  for (size_t i = 0; i < found.size(); ++i) assembler.add(i, *found[i]);
  assembler.assemble();
  kept->finds = std::move(found);
  builder.hold(std::move(kept));
  return builder.finish();
}

// The findings made ahead, by page; none for a page that has none.
std::vector<introspect_build::SharedFinds> taken_ahead(size_t pages,
                                                       std::span<PageFindings> found_ahead) {
  std::vector<introspect_build::SharedFinds> found(pages);
  for (size_t i = 0; i < pages && i < found_ahead.size(); ++i) found[i] = found_ahead[i].finds();
  return found;
}

}  // namespace

library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages,
    std::span<const std::shared_ptr<const FrameTagIndex>> bodies,
    std::span<PageFindings> found_ahead) {
  return build_from(pages, bodies, taken_ahead(pages.size(), found_ahead),
                    std::make_shared<KeptForElements>());
}

library::Rc<library::DocumentIntrospector> build_document_introspector(
    const std::shared_ptr<const std::vector<library::Page>>& pages,
    std::vector<std::shared_ptr<const FrameTagIndex>> bodies,
    std::span<PageFindings> found_ahead) {
  auto kept = std::make_shared<KeptForElements>();
  kept->pages = pages;
  kept->bodies = std::move(bodies);
  const std::vector<std::shared_ptr<const FrameTagIndex>>& held = kept->bodies;
  return build_from(*pages, held, taken_ahead(pages->size(), found_ahead), std::move(kept));
}

}  // namespace orvel::layout
