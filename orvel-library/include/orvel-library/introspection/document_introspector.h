// The introspector of a laid-out paged document.
//
// Contract: built once per layout pass through its Builder (page layout
// feeds it the tags of its frames; tests feed it by hand) and immutable
// afterwards except for its query cache, which only grows: answers are
// cached by the selector's 128-bit hash in a table read without a lock and
// filed into without one, never held while an answer is computed, so any
// number of threads may ask at once. Element queries walk the element list; every
// other lookup is a hash lookup or a binary search over a document-ordered
// match list.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "orvel-library/introspection/answer_table.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-utils/hash128_map.h"

namespace orvel::library {

class DocumentIntrospector final : public Introspector, public RcObject {
 public:
  class Builder;

  ContentMatches query(const Selector& selector) const override;
  Hash128 query_hash(const Selector& selector) const override;
  std::optional<Value> query_first(const Selector& selector) const override;
  IntrospectResult<Value> query_unique(const Selector& selector) const override;
  IntrospectResult<Value> query_label(uint64_t label) const override;
  ContentMatches query_labelled() const override;
  uint64_t query_count_before(const Selector& selector, Location location) const override;
  uint64_t label_count(uint64_t label) const override;
  std::optional<Location> keyed_location(Hash128 key, Location anchor) const override;
  uint64_t pages() const override { return page_count_; }
  std::optional<uint64_t> page(Location location) const override;
  PositionAnswer position(Location location) const override;
  const Numbering* page_numbering(Location location) const override;
  const Value* page_supplement(Location location) const override;
  std::optional<Str> document_of_location(Location) const override { return std::nullopt; }
  std::optional<Location> location_detail(Location) const override { return std::nullopt; }
  std::optional<Str> location_anchor(Location) const override { return std::nullopt; }

  // The number of elements listed.
  size_t size() const { return elements_.size(); }
  // Whether a link on some page leads to the element at the location.
  bool is_link_target(Location location) const {
    return link_targets_.find(location.hash) != nullptr;
  }

 private:
  static constexpr size_t kUnknown = std::numeric_limits<size_t>::max();

  // The element's value lives in what the introspector owns or holds: a
  // copy per element would take a cache miss on every element's header
  // (its count) at each build. Its record is kept beside it, so walking
  // the list for one element type reads no element.
  struct Entry {
    const Value* content;
    const ElementRecord* elem;
    PagedPosition position;
  };
  struct Span {
    size_t position;
    size_t end;  // the list's length when the end marker came
  };
  // One entry inline: one position per label is the common case.
  template <class T>
  struct InlineFirst {
    T first{};
    std::vector<T> rest;
    size_t count = 0;
    void push(T v) {
      if (count++ == 0)
        first = v;
      else
        rest.push_back(v);
    }
    const T& at(size_t i) const { return i == 0 ? first : rest[i - 1]; }
  };

  // A cached answer with the positions of its matches, in the same order,
  // so the binary searches over it need no index lookups.
  struct Answer {
    ContentMatches list;
    std::shared_ptr<const std::vector<size_t>> positions;
    Hash128 hash;  // of the list
  };
  // The cached answer; entries are never replaced or removed, so the
  // reference lives as long as the introspector.
  const Answer& answer(const Selector& selector) const;

  const Span* span_of(Location location) const;
  const Entry* entry_of(Location location) const;
  // The matches' positions in the element list, in document order.
  using Positions = std::vector<size_t>;
  Positions compute(const Selector& selector) const;
  Positions compute_or(const Selector& selector) const;
  Positions compute_and(const Selector& selector) const;
  Positions compute_within(const Selector& selector) const;
  size_t first_position(const Selector& selector) const;
  struct Search {
    bool found;
    size_t index;
  };
  static Search search_by_position(const Answer& answer, size_t target);
  Search search_by_end(const ContentMatches& list, size_t target) const;

  std::vector<Entry> elements_;
  // The values of elements fed by value (stable addresses), and what keeps
  // the values of elements fed by reference alive.
  std::deque<Value> owned_;
  std::vector<std::shared_ptr<const void>> holds_;
  utils::Hash128Map<Span> locations_;  // by the location's hash
  std::unordered_map<uint64_t, InlineFirst<size_t>> labels_;
  // Filed once per element: a node per key would be most of the build.
  utils::Hash128Map<InlineFirst<Location>> keys_;
  std::vector<std::optional<Numbering>> page_numberings_;
  std::vector<Value> page_supplements_;
  utils::Hash128Map<bool> link_targets_;
  uint64_t page_count_ = 1;

  mutable AnswerTable<Answer> query_cache_;
};

// Feeds a DocumentIntrospector in document order: the start and end markers
// of introspectable elements and the pages.
class DocumentIntrospector::Builder {
 public:
  Builder();
  // A start marker: the element (whose header carries its location) enters
  // the list at its first occurrence; a start marker met again is ignored.
  void start(const Value& content, PagedPosition at);
  // The same for an element whose record, location and label were read
  // before:
  // `content` is not copied and must stay alive through what `hold` was
  // given.
  void start_held(const Value& content, const ElementRecord* elem, utils::Hash128 location,
                  const std::optional<uint64_t>& label, PagedPosition at);
  // Keeps what the elements started with `start_held` live in.
  void hold(std::shared_ptr<const void> owner);
  // An end marker: records where the element ends and files its location
  // under the key.
  void end(Location location, Hash128 key);
  // A tag item of a frame at its point on the page: markers without the
  // introspectable flag are passed over.
  void tag(const Tag& tag, PagedPosition at);
  // One page, in page order, with the numbering and the supplement in force.
  void page(std::optional<Numbering> numbering, Value supplement);
  // A link on a page leads to the element at the location.
  void link_target(Location location);
  // Room for `elements` starts and as many ends, when the caller knows the
  // count: the tables are then filled without growing.
  void reserve(size_t elements);
  Rc<DocumentIntrospector> finish();

 private:
  Rc<DocumentIntrospector> doc_;
};

}  // namespace orvel::library
