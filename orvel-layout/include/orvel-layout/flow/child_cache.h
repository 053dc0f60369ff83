// The one-slot cache a flow child keeps of its last layout, and the keys of
// the inputs that slot is compared by.
//
// Contract: the slot holds the key of one input and that input's whole
// result, success or failure; a request with an equal key gets a copy
// (frames share their item lists, diagnostics their list), or the slot's
// own result, without laying anything out again; any other request
// replaces the slot. A cache belongs to one flow layout and is used by one
// thread; a layout that re-enters its own child's cache is a broken
// invariant.
#pragma once

#include <optional>
#include <utility>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/frame.h"
#include "orvel-utils/hash.h"
#include "support/expect.h"

namespace orvel::layout {

template <class T>
class ChildLayoutCache {
 public:
  using Result = library::SourceResult<T>;

  template <class Compute>
  Result get(utils::Hash128 key, Compute&& compute) {
    return get_ref(key, std::forward<Compute>(compute));
  }
  // The slot's own result, valid until the next request: a caller that
  // reads one piece of a long list asks for it again and again, and a copy
  // each time would cost it the whole list.
  template <class Compute>
  const Result& get_ref(utils::Hash128 key, Compute&& compute) {
    support::expect(!in_use_, "a child layout does not re-enter its own cache");
    if (slot_ && slot_->key == key) return slot_->result;
    in_use_ = true;
    Result result = compute();
    in_use_ = false;
    slot_.emplace(Entry{key, std::move(result)});
    return slot_->result;
  }
  bool holds(utils::Hash128 key) const { return slot_ && slot_->key == key; }

 private:
  struct Entry {
    utils::Hash128 key;
    Result result;
  };
  std::optional<Entry> slot_;
  bool in_use_ = false;
};

// Width, height (their bit patterns), then the two expansion flags.
utils::Hash128 layout_region_key(const library::LayoutRegion& region);
// Width, height, the expansion flags, the full height, the backlog's length
// and heights, then whether a last height follows and that height.
utils::Hash128 regions_key(const library::Regions& regions);
// The same fields into any hash stream (the memo keys' quick one too).
template <class H>
void hash_regions(H& h, const library::Regions& regions) {
  h.write_f64(regions.size.x);
  h.write_f64(regions.size.y);
  h.write_bool(regions.expand.x);
  h.write_bool(regions.expand.y);
  h.write_f64(regions.full);
  h.write_u64(regions.backlog.size());
  for (double b : regions.backlog) h.write_f64(b);
  h.write_u64(regions.last ? 1 : 0);
  if (regions.last) h.write_f64(*regions.last);
}
utils::Hash128 size_key(library::Size size);

}  // namespace orvel::layout
