// Style lists: properties set on element fields, show-rule recipes and
// revocations, each entry hash-cached; the style chain through which
// element properties are read.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>
#include <variant>

#include "orvel-library/foundations/shared.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

// A boxed property value: one implementation per value type that element
// fields hold; read back by comparing type identities.
class PropertyValue : public RcObject {
 public:
  virtual ~PropertyValue() = default;
  virtual std::string debug() const = 0;
  virtual Hash128 type_id() const = 0;
  virtual const void* as_opaque() const = 0;
  virtual void hash(DynHasher& h) const = 0;
};

struct Property {
  const ElementRecord* element = nullptr;
  uint8_t field = 0;  // 255 is the label
  Rc<PropertyValue> value;
  SpanBits span = kDetachedSpan;
  bool from_set_rule = false;
  bool outside = false;
};

struct Recipe {
  std::optional<Value> selector;  // a selector value; none when the rule has none
  Value transform;                // content, a function or a style list
  SpanBits span = kDetachedSpan;
  bool outside = false;
};

struct Revocation {
  uint64_t index = 0;
};

// One entry of a style list with its cached hash. A recipe is held in a
// shared box, so that every entry is the size of a property: lists of
// properties are most lists, and they are copied and scanned often.
class Style {
 public:
  Style(Property p) : v_(std::move(p)) {}
  Style(Recipe r) : v_(make_rc<RecipeBox>(std::move(r))) {}
  Style(Revocation r) : v_(r) {}

  const Property* property() const { return std::get_if<Property>(&v_); }
  const Recipe* recipe() const {
    const auto* box = std::get_if<Rc<RecipeBox>>(&v_);
    return box ? &(*box)->recipe : nullptr;
  }
  const Revocation* revocation() const { return std::get_if<Revocation>(&v_); }
  size_t kind() const { return v_.index(); }
  // Changing an entry clears its cached hash; a shared recipe is copied
  // first.
  Property* property_mut() {
    hash_.clear();
    return std::get_if<Property>(&v_);
  }
  Recipe* recipe_mut() {
    hash_.clear();
    auto* box = std::get_if<Rc<RecipeBox>>(&v_);
    return box ? &box->make_mut().recipe : nullptr;
  }
  void clear_hash() { hash_.clear(); }
  Hash128 hash() const;

 private:
  struct RecipeBox : RcObject {
    explicit RecipeBox(Recipe r) : recipe(std::move(r)) {}
    Recipe recipe;
  };
  std::variant<Property, Rc<RecipeBox>, Revocation> v_;
  HashCell hash_;
};

using Styles = EcoVec<Style>;

// The held list becomes the outer list's entries followed by its own.
void merge_styles(Styles& held, Styles outer);
std::string debug_style(const Style& s);
// Marks a list as applied from outside: every property and recipe gets the
// outside mark, and every entry's cached hash is cleared.
void mark_styles_outside(Styles& styles);

// Numbers derived from a whole chain that readers ask a link for again and
// again; each has its slot on every link.
enum class ChainMemo : uint8_t { TextSize, MathSizeFactor };

// A chain of style lists on the stack: the innermost list, then a link to
// the next outer chain. Reading a property allocates nothing.
//
// A link remembers the numbers read through it (`memoized`) and the hash of
// the walk from it (`hash`), so the lists it views and its outer links must
// not change while it exists (they could not move anyway: the link holds
// plain pointers into them). Copies keep what the original remembered; a new
// inner link starts with nothing.
class StyleChain {
 public:
  StyleChain() = default;
  explicit StyleChain(const Styles& list, const StyleChain* outer = nullptr)
      : begin_(list.data()), len_(list.size()), outer_(outer) {}
  StyleChain(const StyleChain& o) noexcept : begin_(o.begin_), len_(o.len_), outer_(o.outer_) {
    copy_memos(o);
  }
  StyleChain& operator=(const StyleChain& o) noexcept {
    begin_ = o.begin_;
    len_ = o.len_;
    outer_ = o.outer_;
    copy_memos(o);
    return *this;
  }
  // A new innermost link over this chain.
  StyleChain chain(const Styles& inner) const { return StyleChain(inner, this); }

  // The value that the innermost matching property holds, from the last
  // entry of each list backwards, lists from the innermost outwards.
  const PropertyValue* find(const ElementRecord* element, uint8_t field) const;
  template <class F>
  void for_each_match(const ElementRecord* element, uint8_t field, F&& f) const {
    for (const StyleChain* link = this; link; link = link->outer_)
      for (size_t i = link->len_; i-- > 0;) {
        const Property* p = link->begin_[i].property();
        if (p && p->element == element && p->field == field) {
          if (!f(*p->value)) return;
        }
      }
  }
  const StyleChain* outer() const { return outer_; }
  const Style* begin() const { return begin_; }
  size_t size() const { return len_; }

  // The hash of the walk from this link outwards: its entry count, each
  // entry's cached hash, then 1 and the outer link's hash when an outer link
  // follows, else 0. Equal chains hash equal whichever links hold them.
  // Computed once per link and remembered on it and on every outer link it
  // passes (relaxed: racing writers store the same words).
  Hash128 hash() const {
    const uint64_t lo = hash_lo_.load(std::memory_order_relaxed);
    const uint64_t hi = hash_hi_.load(std::memory_order_relaxed);
    if (lo != 0 && hi != 0) return Hash128{lo, hi};
    return compute_hash();
  }

  // compute(chain), remembered in `slot` on this link and on the links
  // between it and the one computed on. `compute` must read only the
  // properties `counts` (const Property& -> bool) accepts: a link holding
  // none of them gives its outer link's number exactly, so a fresh inner
  // link costs a scan of its own list once its outer links know the
  // number. Links may be read from several threads: the slots are atomic,
  // and racing writers store the same number.
  template <class Counts, class Compute>
  double memoized(ChainMemo slot, Counts&& counts, Compute&& compute) const {
    const size_t k = static_cast<size_t>(slot);
    if (const uint64_t bits = memo_[k].load(std::memory_order_relaxed); bits != kNoMemo)
      return std::bit_cast<double>(bits);
    const StyleChain* source = this;
    while (source && source->memo_[k].load(std::memory_order_relaxed) == kNoMemo &&
           !source->holds(counts))
      source = source->outer_;
    double v;
    if (!source)
      v = compute(StyleChain());
    else if (const uint64_t bits = source->memo_[k].load(std::memory_order_relaxed);
             bits != kNoMemo)
      v = std::bit_cast<double>(bits);
    else
      v = compute(*source);
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    if (bits == kNoMemo) return v;  // the one number a slot cannot hold
    const StyleChain* end = source ? source->outer_ : nullptr;
    for (const StyleChain* link = this; link != end; link = link->outer_)
      link->memo_[k].store(bits, std::memory_order_relaxed);
    return v;
  }

 private:
  static constexpr size_t kMemos = 2;
  // A NaN with a payload no reader computes: the empty slot.
  static constexpr uint64_t kNoMemo = 0x7ff8'dead'beef'0001ull;

  template <class Counts>
  bool holds(Counts& counts) const {
    for (size_t i = 0; i < len_; ++i)
      if (const Property* p = begin_[i].property(); p && counts(*p)) return true;
    return false;
  }
  void copy_memos(const StyleChain& o) noexcept {
    for (size_t k = 0; k < kMemos; ++k)
      memo_[k].store(o.memo_[k].load(std::memory_order_relaxed), std::memory_order_relaxed);
    hash_lo_.store(o.hash_lo_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    hash_hi_.store(o.hash_hi_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
  Hash128 compute_hash() const;
  Hash128 hash_over(Hash128 outer) const;

  const Style* begin_ = nullptr;
  size_t len_ = 0;
  const StyleChain* outer_ = nullptr;
  mutable std::atomic<uint64_t> memo_[kMemos] = {kNoMemo, kNoMemo};
  // The remembered hash; a zero word means not known yet (a hash with a
  // zero word is never remembered, only computed again).
  mutable std::atomic<uint64_t> hash_lo_ = 0;
  mutable std::atomic<uint64_t> hash_hi_ = 0;
};

// Feeds the chain's hash into a stream.
inline void hash_style_chain(const StyleChain& chain, Hasher& h) { h.write_hash(chain.hash()); }

// Stops when a property is read as another type than was written
// (value_errors.h).
[[noreturn]] void style_value_type_mismatch(const ElementRecord& element, uint8_t field,
                                            const PropertyValue& value);

}  // namespace orvel::library
