/*
 * Answers questions about the elements of a laid-out document: which match a selector, how many
 * come up to a location, and on which page one lies. The builder receives elements in document
 * order and gives each a position, its index in elements_; a location maps to a span from that
 * position to the end of what was started inside it. Selector queries become ascending lists of
 * positions, cached by the selector's hash, so that order and counts turn into binary searches
 * over integers. Building has to be over before the first query, because adding an element does
 * not drop cached answers.
 */
#include "orvel-library/introspection/document_introspector.h"

#include <algorithm>
#include <mutex>

namespace orvel::library {

namespace {

Location location_of(const Value& content) {
  const auto& loc = content.as_content().header->location;
  support::expect(loc.has_value(), "an introspected element has a location");
  return *loc;
}

}  // namespace

// ---- Building ----

DocumentIntrospector::Builder::Builder() : doc_(make_rc<DocumentIntrospector>()) {}

void DocumentIntrospector::Builder::start(const Value& content, PagedPosition at) {
  DocumentIntrospector& d = *doc_;
  Location loc = location_of(content);
  // The first start of a location wins. Testing before the push keeps a repeated element from
  // leaving an unused copy in owned_.
  if (d.locations_.find(loc.hash)) return;
  d.owned_.push_back(content);
  ContentRef c = content.as_content();
  // The entry will point at the copy in owned_, not at the caller's value, so owned_ has to keep
  // its elements in place as it grows.
  start_held(d.owned_.back(), c.elem, loc.hash, c.header->label, at);
}

// Keeps only the address of the content, so its owner must live as long as the document; hold
// takes such an owner.
void DocumentIntrospector::Builder::start_held(const Value& content, const ElementRecord* elem,
                                               utils::Hash128 location,
                                               const std::optional<uint64_t>& label,
                                               PagedPosition at) {
  DocumentIntrospector& d = *doc_;
  size_t pos = d.elements_.size();
  // The span covers the element alone until end widens it. An element at position 4 with two more
  // started inside it begins as {4, 5} and becomes {4, 7}.
  if (!d.locations_.try_emplace(location, Span{pos, pos + 1}).second) return;
  d.elements_.push_back(Entry{&content, elem, at});
  // Positions only grow, so a label's list is in document order without sorting.
  if (label) d.labels_[*label].push(pos);
}

void DocumentIntrospector::Builder::hold(std::shared_ptr<const void> owner) {
  doc_->holds_.push_back(std::move(owner));
}

void DocumentIntrospector::Builder::end(Location location, Hash128 key) {
  DocumentIntrospector& d = *doc_;
  // An end without a matching start changes no span, but its location is still filed under the key
  // below.
  if (Span* s = d.locations_.find(location.hash)) s->end = d.elements_.size();
  d.keys_.try_emplace(key, {}).first->push(location);
}

void DocumentIntrospector::Builder::tag(const Tag& tag, PagedPosition at) {
  // An element whose tag is skipped here gets no position, so it is neither matched nor counted by
  // any query.
  if (!tag.introspectable) return;
  if (tag.kind == Tag::Kind::Start)
    start(tag.content, at);
  else
    end(tag.location, tag.key);
}

// Must be called once for each page, in page order: page n is read back at index n - 1 of both
// lists, which grow together.
void DocumentIntrospector::Builder::page(std::optional<Numbering> numbering, Value supplement) {
  DocumentIntrospector& d = *doc_;
  d.page_numberings_.push_back(std::move(numbering));
  d.page_supplements_.push_back(std::move(supplement));
  // A document has at least one page, even one built with none.
  d.page_count_ = std::max<uint64_t>(1, d.page_numberings_.size());
}

void DocumentIntrospector::Builder::link_target(Location location) {
  doc_->link_targets_.try_emplace(location.hash, true);
}

void DocumentIntrospector::Builder::reserve(size_t elements) {
  DocumentIntrospector& d = *doc_;
  d.elements_.reserve(elements);
  d.locations_.reserve(elements);
  d.keys_.reserve(elements);
}

Rc<DocumentIntrospector> DocumentIntrospector::Builder::finish() {
  // Leaves a fresh empty document in the builder, so that starting another one cannot alter the
  // one handed out.
  return std::exchange(doc_, make_rc<DocumentIntrospector>());
}

// ---- Lookups ----

const DocumentIntrospector::Span* DocumentIntrospector::span_of(Location location) const {
  return locations_.find(location.hash);
}

const DocumentIntrospector::Entry* DocumentIntrospector::entry_of(Location location) const {
  const Span* s = span_of(location);
  return s ? &elements_[s->position] : nullptr;
}

// Halves the range, moving the lower bound up while the middle key is at
// most the target, then compares the key at the lower bound.
template <class Key>
static auto search_list(size_t size, size_t target, Key&& key) {
  struct Out {
    bool found;
    size_t index;
  };
  if (size == 0) return Out{false, 0};
  size_t lo = 0;
  // With keys 2, 5, 9 and target 5, the first half is 1 and key(1) fits, so lo becomes 1; then
  // key(2) is 9 and lo stays, which finds index 1. Target 6 takes the same path, but 5 is below
  // it, so the result is not found with index 2, the place to insert it.
  while (size > 1) {
    size_t half = size / 2;
    if (key(lo + half) <= target) lo += half;
    size -= half;
  }
  size_t k = key(lo);
  if (k == target) return Out{true, lo};
  return Out{false, k < target ? lo + 1 : lo};
}

DocumentIntrospector::Search DocumentIntrospector::search_by_position(const Answer& answer,
                                                                     size_t target) {
  const std::vector<size_t>& keys = *answer.positions;
  auto r = search_list(keys.size(), target, [&](size_t i) { return keys[i]; });
  return {r.found, r.index};
}

DocumentIntrospector::Search DocumentIntrospector::search_by_end(const ContentMatches& list,
                                                                size_t target) const {
  auto r = search_list(list.size(), target, [&](size_t i) {
    const Span* s = span_of(location_of(list[i]));
    return s ? s->end : kUnknown;
  });
  return {r.found, r.index};
}

// ---- Queries ----

ContentMatches DocumentIntrospector::query(const Selector& selector) const {
  return answer(selector).list;
}

Hash128 DocumentIntrospector::query_hash(const Selector& selector) const {
  return answer(selector).hash;
}

// The list and the positions run in parallel: index i means the same element in both. Callers such
// as compute_and hold these references while they ask for further answers, so the cache must not
// move an entry once it is in.
const DocumentIntrospector::Answer& DocumentIntrospector::answer(const Selector& selector) const {
  Hash128 key = hash_selector(selector);
  if (const Answer* kept = query_cache_.find(key)) return *kept;
  // For a combined selector this comes back to answer for each part, so the parts are cached too
  // and later selectors can share them.
  auto positions = std::make_shared<Positions>(compute(selector));
  Answer fresh{{}, nullptr, {}};
  fresh.list.reserve(positions->size());
  for (size_t p : *positions) fresh.list.push_back(*elements_[p].content);
  // Hashed once and kept, so that query_hash on a known selector costs one lookup.
  fresh.hash = hash_content_matches(fresh.list);
  fresh.positions = std::move(positions);
  // A thread that computed the same answer first keeps its entry.
  return query_cache_.insert(key, std::move(fresh));
}

// Gives the bound for before and after selectors. Locations and labels are looked up directly and
// put nothing in the cache; kUnknown means that nothing matched.
size_t DocumentIntrospector::first_position(const Selector& selector) const {
  switch (selector.kind()) {
    case SelectorKind::Location: {
      const Span* s = span_of(selector.location_value());
      return s ? s->position : kUnknown;
    }
    case SelectorKind::Label: {
      auto it = labels_.find(selector.label_value());
      if (it == labels_.end() || it->second.count == 0) return kUnknown;
      return it->second.first;
    }
    default: {
      const Positions& all = *answer(selector).positions;
      return all.empty() ? kUnknown : all.front();
    }
  }
}

DocumentIntrospector::Positions DocumentIntrospector::compute(const Selector& selector) const {
  switch (selector.kind()) {
    case SelectorKind::Elem: {
      Positions out;
      const ElementRecord* elem = selector.element();
      for (size_t i = 0; i < elements_.size(); ++i) {
        const Entry& e = elements_[i];
        // An element of another type never matches: its value is not read.
        if (e.elem == elem && selector_matches(e.content->as_content(), selector)) out.push_back(i);
      }
      return out;
    }
    case SelectorKind::Location: {
      Positions out;
      if (const Span* s = span_of(selector.location_value())) out.push_back(s->position);
      return out;
    }
    case SelectorKind::Label: {
      Positions out;
      if (auto it = labels_.find(selector.label_value()); it != labels_.end())
        for (size_t i = 0; i < it->second.count; ++i) out.push_back(it->second.at(i));
      return out;
    }
    // These kinds yield no elements here, so they add nothing to an or selector and make an and
    // selector empty.
    case SelectorKind::Regex:
    case SelectorKind::Can:
      return {};
    case SelectorKind::Or:
      return compute_or(selector);
    case SelectorKind::And:
      return compute_and(selector);
    case SelectorKind::Before:
    case SelectorKind::After: {
      const Answer& inner = answer(selector.inner());
      const Positions& list = *inner.positions;
      size_t bound = first_position(selector.other());
      // A bound that is not in the document cuts nothing: the whole inner list is the answer for
      // before and after alike.
      if (bound == kUnknown) return list;
      Search s = search_by_position(inner, bound);
      bool before = selector.kind() == SelectorKind::Before;
      size_t cut = s.index;
      // With inner positions 2, 5, 9 and the bound at 5, the search finds index 1. Before keeps 2
      // and 5 if inclusive, else only 2; after keeps 5 and 9 if inclusive, else only 9. A bound at
      // 6 is not in the list, and index 2 is then the right cut in every case.
      if (s.found && (before ? selector.inclusive() : !selector.inclusive())) ++cut;
      if (before) return Positions(list.begin(), list.begin() + static_cast<ptrdiff_t>(cut));
      return Positions(list.begin() + static_cast<ptrdiff_t>(cut), list.end());
    }
    case SelectorKind::Within:
      return compute_within(selector);
  }
  return {};
}

DocumentIntrospector::Positions DocumentIntrospector::compute_or(const Selector& selector) const {
  Positions positions;
  for (const Selector& m : selector.members()) {
    const Positions& member = *answer(m).positions;
    positions.insert(positions.end(), member.begin(), member.end());
  }
  // Sorting restores document order and brings repeats together, which unique needs. Members with
  // 1, 4 and 2, 4 join as 1, 4, 2, 4 and end as 1, 2, 4, so an element matched twice counts once.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

DocumentIntrospector::Positions DocumentIntrospector::compute_and(const Selector& selector) const {
  std::vector<const Answer*> answers;
  for (const Selector& m : selector.members()) answers.push_back(&answer(m));
  // An and selector without members matches nothing rather than everything; answers[smallest]
  // below also needs at least one.
  if (answers.empty()) return {};
  size_t smallest = 0;
  for (size_t i = 1; i < answers.size(); ++i)
    if (answers[i]->list.size() < answers[smallest]->list.size()) smallest = i;
  Positions out;
  const Answer& first = *answers[smallest];
  // Only the shortest list is walked, and each position is searched for in the others, so the cost
  // follows the rarest member. The walk keeps the result ascending.
  for (size_t pos : *first.positions) {
    bool everywhere = true;
    for (size_t i = 0; i < answers.size() && everywhere; ++i)
      if (i != smallest) everywhere = search_by_position(*answers[i], pos).found;
    if (everywhere) out.push_back(pos);
  }
  return out;
}

DocumentIntrospector::Positions DocumentIntrospector::compute_within(const Selector& selector) const {
  const Answer& inner = answer(selector.inner());
  const ContentMatches& list = inner.list;
  ContentMatches ancestors = query(selector.other());
  Positions out;
  // Index in the inner list up to which matches are already settled, so that nested ancestors do
  // not repeat them. After a range from 0 to 5, a range from 2 to 4 adds nothing and one from 3 to
  // 7 adds only indexes 5 and 6.
  size_t bound = 0;
  for (const Value& a : ancestors) {
    const Span* s = span_of(location_of(a));
    size_t p = s ? s->position : kUnknown;
    size_t e = s ? s->end : kUnknown;
    Search first = search_by_position(inner, p);
    // An ancestor is not within itself: when it also matches the inner selector, its range starts
    // one past it.
    size_t start = first.found ? first.index + 1 : first.index;
    Search last = search_by_end(list, e);
    size_t stop = last.found ? last.index + 1 : last.index;
    if (stop < start) continue;
    for (size_t i = std::max(start, bound); i < std::max(stop, bound); ++i)
      out.push_back((*inner.positions)[i]);
    bound = std::max(stop, bound);
  }
  return out;
}

// Locations and labels are answered without the cache. Any other selector computes its full list,
// which then stays for later queries.
std::optional<Value> DocumentIntrospector::query_first(const Selector& selector) const {
  switch (selector.kind()) {
    case SelectorKind::Location: {
      const Entry* e = entry_of(selector.location_value());
      if (!e) return std::nullopt;
      return *e->content;
    }
    case SelectorKind::Label: {
      auto it = labels_.find(selector.label_value());
      if (it == labels_.end() || it->second.count == 0) return std::nullopt;
      return *elements_[it->second.first].content;
    }
    default: {
      ContentMatches list = query(selector);
      if (list.empty()) return std::nullopt;
      return list[0];
    }
  }
}

IntrospectResult<Value> DocumentIntrospector::query_unique(const Selector& selector) const {
  switch (selector.kind()) {
    // A location can be missing but not ambiguous, as the builder keeps only its first start.
    case SelectorKind::Location: {
      const Entry* e = entry_of(selector.location_value());
      if (!e) return support::err(Str(kNoElementMessage));
      return *e->content;
    }
    case SelectorKind::Label:
      return query_label(selector.label_value());
    default: {
      ContentMatches list = query(selector);
      if (list.empty()) return support::err(Str(kNoMatchMessage));
      if (list.size() > 1) return support::err(Str(kManyMatchesMessage));
      return list[0];
    }
  }
}

IntrospectResult<Value> DocumentIntrospector::query_label(uint64_t label) const {
  auto it = labels_.find(label);
  if (it == labels_.end() || it->second.count == 0)
    return support::err(label_missing_message(label));
  if (it->second.count > 1) return support::err(label_repeated_message(label));
  return *elements_[it->second.first].content;
}

// Scans the elements because labels_ is grouped by label and holds no order between different
// labels.
ContentMatches DocumentIntrospector::query_labelled() const {
  ContentMatches out;
  for (const Entry& e : elements_)
    if (e.content->as_content().header->label) out.push_back(*e.content);
  return out;
}

// Counts the matches up to and including the location. With matches at 2, 5 and 9, a location at
// position 5 or 6 gives 2; an unknown location gives all 3.
uint64_t DocumentIntrospector::query_count_before(const Selector& selector,
                                                  Location location) const {
  const Answer& matches = answer(selector);
  const Span* s = span_of(location);
  if (!s) return matches.list.size();
  Search r = search_by_position(matches, s->position);
  return r.found ? r.index + 1 : r.index;
}

uint64_t DocumentIntrospector::label_count(uint64_t label) const {
  auto it = labels_.find(label);
  return it == labels_.end() ? 0 : it->second.count;
}

std::optional<Location> DocumentIntrospector::keyed_location(Hash128 key, Location anchor) const {
  const InlineFirst<Location>* found = keys_.find(key);
  if (!found || found->count == 0) return std::nullopt;
  const InlineFirst<Location>& list = *found;
  // A key with a single location needs no choice, so the anchor is not looked at, not even when
  // that location lies before it.
  if (list.count == 1) return list.first;
  const Span* a = span_of(anchor);
  uint64_t from = a ? a->position : kUnknown;
  std::optional<Location> best;
  uint64_t best_distance = 0;
  for (size_t i = 0; i < list.count; ++i) {
    const Span* s = span_of(list.at(i));
    uint64_t pos = s ? s->position : kUnknown;
    // Wrapping on purpose: locations at or after the anchor come first,
    // the nearest of them winning.
    uint64_t distance = pos - from;
    // With the anchor at 10, a location at 12 has distance 2 and one at 8 wraps to 2^64 - 2, so 12
    // wins. If all lie before the anchor, as 5 and 8 do, the earliest wins. The first candidate is
    // taken whatever its distance, because best_distance starts at 0.
    if (!best || distance < best_distance) {
      best = list.at(i);
      best_distance = distance;
    }
  }
  return best;
}

std::optional<uint64_t> DocumentIntrospector::page(Location location) const {
  const Entry* e = entry_of(location);
  if (!e) return std::nullopt;
  return e->position.page;
}

PositionAnswer DocumentIntrospector::position(Location location) const {
  const Entry* e = entry_of(location);
  if (!e) return std::monostate{};
  return e->position;
}

const Numbering* DocumentIntrospector::page_numbering(Location location) const {
  const Entry* e = entry_of(location);
  // Pages are numbered from one, so page 0 must be turned away before the subtraction. Null means
  // an unknown location, a page outside the list or a page without numbering.
  if (!e || e->position.page == 0 || e->position.page > page_numberings_.size()) return nullptr;
  const auto& n = page_numberings_[e->position.page - 1];
  return n ? &*n : nullptr;
}

const Value* DocumentIntrospector::page_supplement(Location location) const {
  const Entry* e = entry_of(location);
  if (!e || e->position.page == 0 || e->position.page > page_supplements_.size()) return nullptr;
  // Points into the document's own list, so it is valid only as long as this introspector lives.
  return &page_supplements_[e->position.page - 1];
}

}  // namespace orvel::library
