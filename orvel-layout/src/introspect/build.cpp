#include "orvel-layout/introspect/build.h"

#include <cmath>
#include <variant>
#include <vector>

#include "orvel-library/layout/frame.h"
#include "orvel-utils/hash128_map.h"

namespace orvel::layout {

using library::Frame;
using library::FrameItem;
using library::Location;
using library::PagedPosition;
using library::Point;
using library::Transform;
using library::Value;

namespace {

// The element stays where it was found, in a page or an index, both of
// which outlive the build.
struct StartEntry {
  const Value* content;
  utils::Hash128 location;
  PagedPosition at;
};
struct EndEntry {
  Location location;
  utils::Hash128 key;
};
using Discovered = std::variant<StartEntry, EndEntry>;
using DiscoveredList = std::vector<Discovered>;

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }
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

class Discoverer {
 public:
  explicit Discoverer(library::DocumentIntrospector::Builder& builder) : builder_(builder) {}

  // The page's body index, trusted for the one list it describes.
  void use_index(const FrameTagIndex* index) { index_ = index; }

  void frame(const Frame& frame, const Transform& transform, uint64_t page) {
    if (index_ && index_->describes(frame)) {
      replay(*index_, transform, page);
      return;
    }
    for (const library::FrameEntry& entry : frame.entries()) {
      const FrameItem& item = entry.item;
      switch (item.kind()) {
        case FrameItem::Kind::Group: {
          const library::GroupItem& group = item.as_group();
          Transform t = group_transform(transform, entry);
          if (!group.parent) {
            this->frame(group.frame, t, page);
            break;
          }
          open_insertion();
          this->frame(group.frame, t, page);
          close_insertion(*group.parent);
          break;
        }
        case FrameItem::Kind::Link:
          link(item.as_link());
          break;
        case FrameItem::Kind::Tag:
          tag(item.as_tag(), map_point(transform, entry.pos), page);
          break;
        case FrameItem::Kind::Text:
        case FrameItem::Kind::Shape:
        case FrameItem::Kind::Image:
          break;
      }
    }
  }

  // Feeds the builder in the order of discovery, each element directly
  // followed by what was laid out for it elsewhere.
  void assemble() {
    DiscoveredList list = std::move(current_);
    insert(list);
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
    insertions_.try_emplace(parent.location.hash, {}).first->push_back(std::move(collected));
  }

  void link(const library::LinkItem& link) {
    if (link.dest.kind == library::Destination::Kind::Location)
      builder_.link_target(link.dest.location);
  }

  // The walk above over the index's steps only, each group's transform
  // composed as the walk composes it, so every point comes out the same.
  void replay(const FrameTagIndex& index, const Transform& transform, uint64_t page) {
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
            tag(entry.item.as_tag(), map_point(t, entry.pos), page);
          else if (step.kind == library::Tag::Kind::End)
            current_.push_back(EndEntry{Location{step.location}, step.key});
          else
            start(step.content, step.location, map_point(t, step.pos), page);
          break;
        case FrameTagIndex::Step::Link:
          link(entry.item.as_link());
          break;
      }
    }
  }

  void tag(const library::Tag& tag, Point at, uint64_t page) {
    if (!tag.introspectable) return;
    if (tag.kind == library::Tag::Kind::End) {
      current_.push_back(EndEntry{tag.location, tag.key});
      return;
    }
    const auto& location = tag.content.as_content().header->location;
    support::expect(location.has_value(), "a start tag's element to be located");
    start(tag.content, location->hash, at, page);
  }

  void start(const Value& content, utils::Hash128 location, Point at, uint64_t page) {
    if (!seen_.try_emplace(location, true).second) return;
    current_.push_back(StartEntry{&content, location, PagedPosition{page, at.x, at.y}});
  }

  void insert(DiscoveredList& list) {
    // The elements lie all over memory and the builder reads each one:
    // fetching a few ahead hides most of the wait.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i + kAhead < list.size())
        if (auto* next = std::get_if<StartEntry>(&list[i + kAhead]))
          __builtin_prefetch(next->content->content_header().get());
      Discovered& d = list[i];
      if (auto* end = std::get_if<EndEntry>(&d)) {
        builder_.end(end->location, end->key);
        continue;
      }
      auto& start = std::get<StartEntry>(d);
      builder_.start(*start.content, start.at);
      if (insertions_.empty()) continue;
      // Taken once: an element is met only once here.
      if (auto* found = insertions_.find(start.location)) {
        std::vector<DiscoveredList> taken = std::move(*found);
        for (DiscoveredList& inner : taken) insert(inner);
      }
    }
  }

  library::DocumentIntrospector::Builder& builder_;
  const FrameTagIndex* index_ = nullptr;
  DiscoveredList current_;
  std::vector<DiscoveredList> stack_;
  utils::Hash128Map<std::vector<DiscoveredList>> insertions_;
  utils::Hash128Map<bool> seen_;
};

}  // namespace

library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages) {
  return build_document_introspector(pages, {});
}

library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages,
    std::span<const std::shared_ptr<const FrameTagIndex>> bodies) {
  library::DocumentIntrospector::Builder builder;
  Discoverer discoverer(builder);
  uint64_t number = 1;
  for (size_t i = 0; i < pages.size(); ++i) {
    const library::Page& page = pages[i];
    builder.page(page.numbering, page.supplement);
    discoverer.use_index(i < bodies.size() ? bodies[i].get() : nullptr);
    discoverer.frame(page.frame, Transform::identity(), number++);
  }
  discoverer.assemble();
  return builder.finish();
}

}  // namespace orvel::layout
