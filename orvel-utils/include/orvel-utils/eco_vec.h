// EcoVec<T>: a shared, copy-on-write vector in one pointer.
//
// Copies share the buffer (one atomic count); the first change through a
// copy that is not the only holder copies the elements. A uniquely held
// vector changes in place, so push_back in a loop is amortised O(1): a full
// buffer doubles. The empty vector holds no buffer; its first buffer holds
// exactly a run asked for at once (reserve, extend, append_made of two or
// more), else four.
//
// Reading: size(), empty(), data(), operator[], begin()/end(), front(),
// back(), as_span(). Changing (copy-on-write): push_back, emplace_back,
// append_made, pop_back, insert, remove, truncate, clear, reserve, extend, at_mut,
// make_mut (a mutable span of all elements). Indices out of range in the
// changing operations throw support::InvariantFailure.
//
// A type with a static `destroy_items(T* first, T* last)` has its items
// destroyed through it (runs of copies of one value can drop their counts
// at once). A type with a static `owns_nothing(const T&)` has its buffers
// marked while every item that entered owned nothing (a range of numbers):
// the last release of such a buffer frees it without walking its items.
// The mark is dropped by any item that owns something and by make_mut,
// at_mut and emplace_back, whose references let writes past it; it is never
// set again on that buffer.
//
// EcoVec<T>::Run makes many vectors of one room a few dozen buffers to an
// allocation (a reader's rows of one width); such a buffer gives its place
// back to its block, and the last one out frees the block.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "orvel-utils/block_run.h"
#include "orvel-utils/rc.h"

namespace orvel::utils {

template <class T>
class EcoVec {
  struct Header {
    std::atomic<std::int64_t> rc;
    std::size_t len;
    std::size_t cap;  // kInBlock set for a buffer carved from a Run's block
  };
  static constexpr std::size_t kAlign = alignof(T) > alignof(Header) ? alignof(T) : alignof(Header);
  static constexpr std::size_t kOffset =
      (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);
  // No buffer comes near half the address space, so the top bit of its
  // capacity is free to mark where it lives.
  static constexpr std::size_t kInBlock = ~(~std::size_t{0} >> 1);
  // The next bit down is set once an item that may own something has
  // entered the buffer (see owns_nothing above); a fresh buffer has it clear.
  static constexpr std::size_t kMayOwn = kInBlock >> 1;
  // Asked inside the members that use it, where T is complete.
  static constexpr bool marks_plain() noexcept {
    return requires(const T& item) { T::owns_nothing(item); };
  }
  static std::size_t cap_of(const Header* h) noexcept { return h->cap & ~(kInBlock | kMayOwn); }

  // A Run's buffer is preceded by a link to its block, in room that keeps
  // the header aligned.
  static constexpr std::size_t kLinkRoom = kAlign;

 public:
  using value_type = T;
  using const_iterator = const T*;
  using iterator = const T*;

  EcoVec() noexcept = default;
  EcoVec(std::initializer_list<T> items) { extend(items.begin(), items.end()); }
  template <class It>
  EcoVec(It first, It last) {
    extend(first, last);
  }
  explicit EcoVec(std::span<const T> items) { extend(items.begin(), items.end()); }

  EcoVec(const EcoVec& o) : h_(o.h_) {
    if (h_) detail::rc_retain(h_->rc);
  }
  EcoVec(EcoVec&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  EcoVec& operator=(const EcoVec& o) {
    EcoVec(o).swap(*this);
    return *this;
  }
  EcoVec& operator=(EcoVec&& o) noexcept {
    EcoVec(std::move(o)).swap(*this);
    return *this;
  }
  ~EcoVec() { drop(h_); }

  void swap(EcoVec& o) noexcept { std::swap(h_, o.h_); }

  std::size_t size() const noexcept { return h_ ? h_->len : 0; }
  bool empty() const noexcept { return size() == 0; }
  std::size_t capacity() const noexcept { return h_ ? cap_of(h_) : 0; }
  const T* data() const noexcept { return h_ ? elems(h_) : nullptr; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size(); }
  const T& operator[](std::size_t i) const noexcept { return data()[i]; }
  const T& front() const noexcept { return data()[0]; }
  const T& back() const noexcept { return data()[size() - 1]; }
  std::span<const T> as_span() const noexcept { return {data(), size()}; }

  // True when no other vector shares the buffer (acquire load); the empty
  // vector counts as unique.
  bool is_unique() const noexcept { return !h_ || h_->rc.load(std::memory_order_acquire) == 1; }
  // Same buffer (cheap identity test; equal vectors may still differ here).
  bool shares_with(const EcoVec& o) const noexcept { return h_ == o.h_; }

  std::span<T> make_mut() {
    if (!h_) return {};
    ensure_unique(0);
    mark_may_own(h_);
    return {elems(h_), h_->len};
  }
  T& at_mut(std::size_t i) {
    support::expect(i < size(), "an index inside the vector");
    return make_mut()[i];
  }

  void reserve(std::size_t additional) { ensure_unique(additional); }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    T& slot = place_back(std::forward<Args>(args)...);
    mark_may_own(h_);  // the caller may write any item through the reference
    return slot;
  }
  void push_back(const T& v) { place_back(v); }
  void push_back(T&& v) { place_back(std::move(v)); }

  // Appends n elements, the i-th made by make(i), with one capacity check:
  // a run built in a loop makes each element straight into its slot.
  template <class Make>
  void append_made(std::size_t n, Make&& make) {
    if (n == 0) return;
    ensure_unique(n);
    T* at = elems(h_) + h_->len;
    for (std::size_t i = 0; i < n; ++i) {
      new (at + i) T(make(i));
      ++h_->len;  // counted one by one, so a throwing make leaves a sound vector
      note_entered(h_, at[i]);
    }
  }

  // Appends the n items whose bytes lie at `bits`, moved in by one copy of
  // their bytes: the caller hands over what they hold and never reads or
  // destroys them there again. For items that may move by their bytes.
  void append_relocated(const void* bits, std::size_t n) {
    if (n == 0) return;
    ensure_unique(n);
    std::memcpy(static_cast<void*>(elems(h_) + h_->len), bits, n * sizeof(T));
    h_->len += n;
    mark_may_own(h_);  // not asked item by item: the run is copied whole
  }

  // Removes the last element and returns it (the vector must not be empty).
  T pop_back() {
    support::expect(!empty(), "a non-empty vector to pop from");
    ensure_unique(0);
    T* last = elems(h_) + h_->len - 1;
    T out(std::move(*last));
    last->~T();
    --h_->len;
    return out;
  }

  // Inserts before position i (i <= size()).
  void insert(std::size_t i, T v) {
    support::expect(i <= size(), "an insertion index inside the vector or at its end");
    ensure_unique(1);
    note_entered(h_, v);
    T* e = elems(h_);
    std::size_t n = h_->len;
    if (i == n) {
      new (e + n) T(std::move(v));
    } else {
      new (e + n) T(std::move(e[n - 1]));
      std::move_backward(e + i, e + n - 1, e + n);
      e[i] = std::move(v);
    }
    ++h_->len;
  }

  // Removes and returns element i (i < size()).
  T remove(std::size_t i) {
    support::expect(i < size(), "an index inside the vector");
    ensure_unique(0);
    T* e = elems(h_);
    T out(std::move(e[i]));
    std::move(e + i + 1, e + h_->len, e + i);
    e[h_->len - 1].~T();
    --h_->len;
    return out;
  }

  void truncate(std::size_t n) {
    if (n >= size()) return;
    if (!is_unique()) {
      EcoVec copy;
      copy.extend(begin(), begin() + n);
      swap(copy);
      return;
    }
    std::destroy(elems(h_) + n, elems(h_) + h_->len);
    h_->len = n;
  }
  void clear() {
    if (is_unique())
      truncate(0);
    else
      EcoVec().swap(*this);
  }

  template <class It>
  void extend(It first, It last) {
    if constexpr (std::is_trivially_copyable_v<T> && std::contiguous_iterator<It> &&
                  std::is_same_v<std::iter_value_t<It>, T>) {
      // Texts and other plain runs are copied in one block: one element at
      // a time was most of the cost of building a long text.
      const std::size_t n = static_cast<std::size_t>(last - first);
      if (n == 0) return;
      // Copied aside first when the run lies in this very buffer, which
      // making room may move.
      const T* src = std::to_address(first);
      if (h_ && src >= elems(h_) && src < elems(h_) + h_->len) {
        EcoVec run;
        run.extend(first, last);
        extend(run.begin(), run.end());
        return;
      }
      ensure_unique(n);
      std::memcpy(elems(h_) + h_->len, src, n * sizeof(T));
      h_->len += n;
      mark_may_own(h_);  // not asked item by item: the run is copied whole
      return;
    }
    if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>)
      reserve(static_cast<std::size_t>(std::distance(first, last)));
    for (; first != last; ++first) place_back(*first);
  }
  void extend(std::span<const T> items) { extend(items.begin(), items.end()); }

  friend bool operator==(const EcoVec& a, const EcoVec& b) {
    return a.h_ == b.h_ || std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  // Makes `count` empty vectors with room for `room` elements each, up to
  // 32 buffers (or `block_places`) to an allocation: one allocation and one free per block
  // instead of per vector. A vector kept after its neighbours are gone keeps
  // its block's memory until it goes too; one that outgrows its room or is
  // copied on write moves to a buffer of its own as any vector does.
  class Run {
   public:
    Run(std::size_t room, std::size_t count,
        std::size_t block_places = BlockRun::kBlockPlaces) noexcept
        : room_(room), places_(stride(room), kAlign, room ? count : 0, block_places) {}

    // The next vector; past `count` (or with no room), a vector of its own.
    EcoVec next() {
      EcoVec out;
      if (places_.done()) {
        out.reserve(room_);
        return out;
      }
      BlockRun::Place place = places_.next();
      auto* link = reinterpret_cast<RunBlock**>(place.at + kLinkRoom - sizeof(RunBlock*));
      *link = place.block;
      out.h_ = new (place.at + kLinkRoom) Header{{1}, 0, room_ | kInBlock};
      return out;
    }

   private:
    static std::size_t stride(std::size_t room) noexcept {
      return (kLinkRoom + kOffset + room * sizeof(T) + kAlign - 1) / kAlign * kAlign;
    }

    std::size_t room_;
    BlockRun places_;
  };

 private:
  template <class... Args>
  T& place_back(Args&&... args) {
    // Built first: the arguments may refer into this very buffer.
    T item(std::forward<Args>(args)...);
    ensure_unique(1);
    T* slot = elems(h_) + h_->len;
    new (slot) T(std::move(item));
    ++h_->len;
    note_entered(h_, *slot);
    return *slot;
  }
  static T* elems(Header* h) noexcept {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(h) + kOffset);
  }
  // Buffers that need no more than plain new's alignment take plain new:
  // the aligned form goes through memalign's checks (and a library call for
  // its power-of-two test) on every buffer, for nothing.
  static constexpr bool kPlainNew = kAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  static void* allocate_bytes(std::size_t bytes) {
    if constexpr (kPlainNew)
      return ::operator new(bytes);
    else
      return ::operator new(bytes, std::align_val_t(kAlign));
  }
  static void free_bytes(void* mem) noexcept {
    if constexpr (kPlainNew)
      ::operator delete(mem);
    else
      ::operator delete(mem, std::align_val_t(kAlign));
  }
  static Header* allocate(std::size_t cap) {
    return new (allocate_bytes(kOffset + cap * sizeof(T))) Header{{1}, 0, cap};
  }
  static void free_header(Header* h) noexcept {
    if (h->cap & kInBlock) return give_back(h);
    h->~Header();
    free_bytes(h);
  }
  // Out of line: inlined where a buffer was just allocated, GCC takes the
  // link's load for a read before that allocation (-Warray-bounds).
  [[gnu::noinline]] static void give_back(Header* h) noexcept {
    h->~Header();
    RunBlock::let_go(
        *reinterpret_cast<RunBlock**>(reinterpret_cast<unsigned char*>(h) - sizeof(RunBlock*)));
  }
  static void drop(Header* h) noexcept {
    if (h && detail::rc_release(h->rc)) {
      if (may_own(h)) destroy_items(elems(h), elems(h) + h->len);
      free_header(h);
    }
  }
  static bool may_own(const Header* h) noexcept {
    if constexpr (marks_plain())
      return (h->cap & kMayOwn) != 0;
    else
      return true;
  }
  static void mark_may_own(Header* h) noexcept {
    if constexpr (marks_plain()) h->cap |= kMayOwn;
  }
  // Called for each item as it enters a buffer of our own.
  static void note_entered(Header* h, const T& item) noexcept {
    if constexpr (marks_plain())
      if (!T::owns_nothing(item)) h->cap |= kMayOwn;
  }
  static void destroy_items(T* first, T* last) noexcept {
    if constexpr (requires { T::destroy_items(first, last); })
      T::destroy_items(first, last);
    else
      std::destroy(first, last);
  }

  // Makes the buffer ours with room for `additional` more elements. The
  // common answer, a buffer of our own with room, is given inline: a loop
  // of pushes would otherwise pay a call per element.
  void ensure_unique(std::size_t additional) {
    if (h_ && cap_of(h_) - h_->len >= additional && h_->rc.load(std::memory_order_acquire) == 1)
      return;
    grow(additional);
  }
  [[gnu::noinline]] void grow(std::size_t additional) {
    std::size_t len = size();
    std::size_t need = len + additional;
    if (!h_ && need == 0) return;  // the empty vector stays without a buffer
    bool unique = is_unique();
    if (h_ && unique && need <= cap_of(h_)) return;
    std::size_t cap = capacity();
    std::size_t new_cap;
    if (!h_)
      // A first buffer for a known run is just that long (a style list of
      // two entries is a quarter of a kilobyte at four); one element pushed
      // alone starts with room for a few more.
      new_cap = additional > 1 ? need : std::max<std::size_t>(need, 4);
    else
      new_cap = std::max<std::size_t>(need, unique ? std::max<std::size_t>(cap * 2, 4) : cap);
    Header* fresh = allocate(new_cap);
    T* dst = elems(fresh);
    if (h_) {
      if constexpr (std::is_trivially_copyable_v<T>) {
        std::memcpy(static_cast<void*>(dst), elems(h_), len * sizeof(T));
      } else {
        T* src = elems(h_);
        std::size_t i = 0;
        try {
          for (; i < len; ++i) {
            if (unique)
              new (dst + i) T(std::move_if_noexcept(src[i]));
            else
              new (dst + i) T(src[i]);
          }
        } catch (...) {
          std::destroy(dst, dst + i);
          free_header(fresh);
          throw;
        }
      }
      fresh->len = len;
      // The items came over as they were, and so does what they may own.
      fresh->cap |= h_->cap & kMayOwn;
      if (unique) {
        std::destroy(elems(h_), elems(h_) + len);
        free_header(h_);
      } else {
        drop(h_);
      }
    }
    h_ = fresh;
  }

  Header* h_ = nullptr;
};

}  // namespace orvel::utils
