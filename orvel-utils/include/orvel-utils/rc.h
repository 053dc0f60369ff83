// Intrusive, atomically reference-counted shared pointer.
//
//   struct Record : orvel::utils::RcObject { int x; };
//   RcPtr<Record> a = make_rc<Record>();   // count 1
//   RcPtr<Record> b = a;                    // count 2, no allocation
//   b.make_mut().x = 3;                     // b copies (a still shared)
//
// Counts are signed 64-bit. Raising a count that would turn negative drops
// the new reference and throws support::InvariantFailure("reference count
// overflow"); no real program gets there. `unique()` is an acquire load, so
// a holder that sees 1 also sees every write other holders made before they
// let go, and may mutate in place.
//
// RcPtr<T> deletes through T*: a polymorphic base held as RcPtr<Base> needs a
// virtual destructor.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "orvel-utils/debug_expect.h"
#include "support/expect.h"

namespace orvel::utils {

namespace detail {

[[noreturn]] void refcount_overflow();

// Adds one reference; stops on overflow after giving the reference back.
inline void rc_retain(std::atomic<std::int64_t>& count) {
  std::int64_t old = count.fetch_add(1, std::memory_order_relaxed);
  if (old == std::numeric_limits<std::int64_t>::max()) [[unlikely]] {
    count.fetch_sub(1, std::memory_order_relaxed);
    refcount_overflow();
  }
}

// Drops one reference; true when it was the last one (the caller frees).
inline bool rc_release(std::atomic<std::int64_t>& count) {
  // A sole holder is the only one who could change the count, so it frees
  // without the locked step, which would also keep the loads that follow
  // (the next record a release walk reaches) from starting early. The
  // acquire load sees the writes of holders gone before, as `unique()` does.
  if (count.load(std::memory_order_acquire) == 1) return true;
  // acq_rel rather than release plus a fence: the same on x86, and the
  // thread sanitizer understands it.
  return count.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

// Drops one reference unless it is the last: true when others still hold
// the record, false (the count as it was) when the caller must free it.
inline bool rc_release_unless_last(std::atomic<std::int64_t>& count) {
  if (count.load(std::memory_order_relaxed) == 1) return false;
  if (count.fetch_sub(1, std::memory_order_acq_rel) != 1) return true;
  // The others let go meanwhile: sole again, the count is given back.
  count.store(1, std::memory_order_relaxed);
  return false;
}

// Adds n references at once (n >= 1).
inline void rc_retain_many(std::atomic<std::int64_t>& count, std::int64_t n) {
  std::int64_t old = count.fetch_add(n, std::memory_order_relaxed);
  if (old > std::numeric_limits<std::int64_t>::max() - n) [[unlikely]] {
    count.fetch_sub(n, std::memory_order_relaxed);
    refcount_overflow();
  }
}


}  // namespace detail

// Base of every record held by RcPtr. Copying a record copies its data but
// never its count: the copy starts unowned.
class RcObject {
 public:
  RcObject() noexcept = default;
  RcObject(const RcObject&) noexcept {}
  RcObject& operator=(const RcObject&) noexcept { return *this; }

  std::int64_t ref_count() const noexcept { return rc_.load(std::memory_order_relaxed); }

 protected:
  ~RcObject() = default;

 private:
  template <class T>
  friend class RcPtr;
  mutable std::atomic<std::int64_t> rc_{0};
};

template <class T>
class RcPtr {
 public:
  RcPtr() noexcept = default;
  RcPtr(std::nullptr_t) noexcept {}
  // Takes a new reference to a record (one made with `new`, or already held).
  explicit RcPtr(T* raw) : p_(raw) {
    if (p_) detail::rc_retain(count_of(p_));
  }
  // Takes the first reference to a record just made, which no one else can
  // see yet: its count is set to one by a plain store, with no locked step.
  static RcPtr adopt_fresh(T* fresh) {
    ORVEL_DEBUG_EXPECT(count_of(fresh).load(std::memory_order_relaxed) == 0,
                       "a record no one holds");
    count_of(fresh).store(1, std::memory_order_relaxed);
    RcPtr out;
    out.p_ = fresh;
    return out;
  }
  RcPtr(const RcPtr& o) : p_(o.p_) {
    if (p_) detail::rc_retain(count_of(p_));
  }
  RcPtr(RcPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  RcPtr(const RcPtr<U>& o) : RcPtr(static_cast<T*>(o.get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  RcPtr(RcPtr<U>&& o) noexcept : p_(o.release_raw()) {}
  ~RcPtr() { reset(); }

  RcPtr& operator=(const RcPtr& o) {
    RcPtr(o).swap(*this);
    return *this;
  }
  RcPtr& operator=(RcPtr&& o) noexcept {
    RcPtr(std::move(o)).swap(*this);
    return *this;
  }

  void reset() noexcept {
    if (T* p = std::exchange(p_, nullptr); p && detail::rc_release(count_of(p))) delete p;
  }
  void swap(RcPtr& o) noexcept { std::swap(p_, o.p_); }

  T* get() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // True when this is the only holder (acquire load).
  bool unique() const noexcept { return p_ && count_of(p_).load(std::memory_order_acquire) == 1; }
  std::int64_t use_count() const noexcept { return p_ ? p_->RcObject::ref_count() : 0; }

  // Copy-on-write access: copies the record first when it is shared.
  T& make_mut() {
    if (!unique()) *this = adopt_fresh(new T(*p_));
    return *p_;
  }

  // Counts taken and dropped in bulk, for holders that copy the pointer's
  // bits themselves: `retain_many` adds n references for n such copies;
  // `release_copies` drops the references of n such copies while this
  // pointer keeps its own, so the record outlives the call.
  void retain_many(std::int64_t n) const {
    if (p_ && n > 0) detail::rc_retain_many(count_of(p_), n);
  }
  void release_copies(std::int64_t n) const noexcept {
    if (p_ && n > 0) count_of(p_).fetch_sub(n, std::memory_order_acq_rel);
  }

  // Drops the reference while others hold the record, leaving the pointer's
  // bits to be forgotten by the caller; false, nothing changed, when this is
  // the last one.
  bool release_unless_last() const noexcept {
    return p_ && detail::rc_release_unless_last(count_of(p_));
  }

  // Gives up the reference without dropping it (for RcPtr<U> conversions).
  T* release_raw() noexcept { return std::exchange(p_, nullptr); }

  friend bool operator==(const RcPtr& a, const RcPtr& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const RcPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  static std::atomic<std::int64_t>& count_of(const T* p) noexcept {
    return static_cast<const RcObject*>(p)->rc_;
  }
  T* p_ = nullptr;
};

template <class T, class... Args>
RcPtr<T> make_rc(Args&&... args) {
  return RcPtr<T>::adopt_fresh(new T(std::forward<Args>(args)...));
}

}  // namespace orvel::utils
