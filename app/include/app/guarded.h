// A value behind its own mutex that remembers a holder which left by an
// invariant failure (an exception unwinding through the guard). C++ mutexes
// do not do this themselves; a broken lock keeps later commands away from
// data that may be half-changed.
#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace lw::app {

template <class T>
class Guarded {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_at_entry_)
        owner_->broken_ = true;
    }

    // An earlier holder left by a failure: the value may be half-changed.
    bool broken() const { return owner_->broken_; }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    explicit Guard(Guarded& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  Guard lock() { return Guard(*this); }
  bool broken() const { return broken_; }

 private:
  std::mutex mutex_;
  bool broken_ = false;  // written and read only under mutex_
  T value_{};
};

}  // namespace lw::app
