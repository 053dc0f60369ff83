// InlineVec<T, N>: a vector that owns its elements and keeps the first N
// in its own body, so a short list costs no allocation.
//
// Past N elements the list moves to a heap buffer, which doubles when full
// and is kept until the vector dies (clear and truncate leave it). Copies
// copy the elements; a move takes a heap buffer whole and moves inline
// elements one by one, leaving the source empty. Indices out of range in
// the changing operations throw support::InvariantFailure, as EcoVec's do,
// whose names the operations share (reserve asks for room for that many
// more elements).
//
// A type marked kRelocatable is moved as its bytes (the source's bytes are
// then forgotten, not destroyed): moving a short list is a copy of its
// live elements' bytes, nearly as cheap as taking a heap pointer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "support/expect.h"

namespace orvel::utils {

// Whether a T may be moved to another address by copying its bytes, the
// original then being treated as gone: true for a type that holds no
// pointer into itself and whose state is all in its bytes. A type opts in
// by specializing this where it is defined.
template <class T>
inline constexpr bool kRelocatable = std::is_trivially_copyable_v<T>;

template <class T, std::size_t N>
class InlineVec {
  static_assert(N > 0, "an inline vector keeps at least one element in place");
  static_assert(std::is_nothrow_move_constructible_v<T>, "moving the vector moves its elements");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  // Written out, so that `InlineVec()` does not zero the inline room first.
  InlineVec() noexcept {}
  InlineVec(std::initializer_list<T> items) { extend(items.begin(), items.end()); }
  explicit InlineVec(std::span<const T> items) { extend(items.begin(), items.end()); }
  InlineVec(const InlineVec& o) { extend(o.begin(), o.end()); }
  InlineVec(InlineVec&& o) noexcept { take(o); }
  InlineVec& operator=(const InlineVec& o) {
    if (this != &o) {
      InlineVec copy(o);  // made first: a throwing copy leaves this one whole
      release();
      take(copy);
    }
    return *this;
  }
  InlineVec& operator=(InlineVec&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }
  // Most lists die empty and in place (a call's arguments, taken by the
  // callee): those need no call at all.
  ~InlineVec() {
    if (!is_inline() || (!std::is_trivially_destructible_v<T> && len_ != 0)) drop_storage();
  }

  std::size_t size() const noexcept { return len_; }
  bool empty() const noexcept { return len_ == 0; }
  std::size_t capacity() const noexcept { return cap_; }
  // Whether the elements are in the vector's own body.
  bool is_inline() const noexcept { return data_ == inline_data(); }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + len_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + len_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[len_ - 1]; }
  const T& back() const noexcept { return data_[len_ - 1]; }
  std::span<T> make_mut() noexcept { return {data_, len_}; }
  std::span<const T> as_span() const noexcept { return {data_, len_}; }

  void reserve(std::size_t additional) {
    if (cap_ - len_ < additional) grow(len_ + additional);
  }

  // Built in its slot; when the list must grow, in the fresh buffer before
  // the old elements leave theirs, since the arguments may refer into them.
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (len_ == cap_) return grow_and_emplace(std::forward<Args>(args)...);
    T* slot = new (data_ + len_) T(std::forward<Args>(args)...);
    ++len_;
    return *slot;
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }

  // Appends the element make() answers, made straight in its slot (no
  // temporary to move from and destroy) while the list has room.
  template <class Make>
  T& push_made(Make&& make) {
    if (len_ == cap_) return grow_and_emplace(make());
    T* slot = new (data_ + len_) T(make());
    ++len_;
    return *slot;
  }

  // Removes the last element and returns it (the vector must not be empty).
  T pop_back() {
    support::expect(!empty(), "a non-empty vector to pop from");
    T out(std::move(data_[len_ - 1]));
    std::destroy_at(data_ + --len_);
    return out;
  }

  // Inserts before position i (i <= size()).
  void insert(std::size_t i, T v) {
    support::expect(i <= size(), "an insertion index inside the vector or at its end");
    if (len_ == cap_) grow(len_ + 1);
    if (i == len_) {
      new (data_ + len_) T(std::move(v));
    } else if constexpr (kRelocatable<T>) {
      // The tail moves up as bytes; slot i is then raw room for v.
      std::memmove(static_cast<void*>(data_ + i + 1), static_cast<const void*>(data_ + i),
                   (len_ - i) * sizeof(T));
      new (data_ + i) T(std::move(v));
    } else {
      new (data_ + len_) T(std::move(data_[len_ - 1]));
      std::move_backward(data_ + i, data_ + len_ - 1, data_ + len_);
      data_[i] = std::move(v);
    }
    ++len_;
  }

  // Removes and returns element i (i < size()).
  T remove(std::size_t i) {
    support::expect(i < size(), "an index inside the vector");
    T out(std::move(data_[i]));
    std::move(data_ + i + 1, data_ + len_, data_ + i);
    std::destroy_at(data_ + --len_);
    return out;
  }

  void truncate(std::size_t n) {
    if (n >= len_) return;
    std::destroy(data_ + n, data_ + len_);
    len_ = n;
  }
  void clear() { truncate(0); }

  template <class It>
  void extend(It first, It last) {
    if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>)
      reserve(static_cast<std::size_t>(std::distance(first, last)));
    for (; first != last; ++first) emplace_back(*first);
  }

  friend bool operator==(const InlineVec& a, const InlineVec& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  T* inline_data() noexcept { return std::launder(reinterpret_cast<T*>(inline_)); }
  const T* inline_data() const noexcept {
    return std::launder(reinterpret_cast<const T*>(inline_));
  }

  // Moves every element to a heap buffer of room for at least `need`.
  [[gnu::noinline]] void grow(std::size_t need) { adopt(need, allocate_for(need)); }
  // As emplace_back on a full list: the new element is made in the fresh
  // buffer first, so a throwing constructor leaves the list as it was.
  template <class... Args>
  [[gnu::noinline]] T& grow_and_emplace(Args&&... args) {
    std::size_t need = len_ + 1;
    T* fresh = allocate_for(need);
    T* slot;
    try {
      slot = new (fresh + len_) T(std::forward<Args>(args)...);
    } catch (...) {
      std::allocator<T>().deallocate(fresh, capacity_for(need));
      throw;
    }
    adopt(need, fresh);
    ++len_;
    return *slot;
  }
  std::size_t capacity_for(std::size_t need) const noexcept { return std::max(need, cap_ * 2); }
  T* allocate_for(std::size_t need) { return std::allocator<T>().allocate(capacity_for(need)); }
  // Moves the elements into `fresh`, allocated by allocate_for(need), and
  // makes it the list's buffer.
  void adopt(std::size_t need, T* fresh) noexcept {
    std::size_t cap = capacity_for(need);
    std::size_t len = len_;
    if constexpr (kRelocatable<T>) {
      std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(data_), len * sizeof(T));
      len_ = 0;  // the elements now live in the fresh buffer
    } else {
      for (std::size_t i = 0; i < len; ++i) new (fresh + i) T(std::move(data_[i]));
    }
    release();
    data_ = fresh;
    len_ = len;
    cap_ = cap;
  }
  // Destroys the elements and frees a heap buffer, leaving the fields as
  // they were (for the destructor).
  [[gnu::noinline]] void drop_storage() noexcept {
    std::destroy(data_, data_ + len_);
    if (!is_inline()) std::allocator<T>().deallocate(data_, cap_);
  }
  // Destroys the elements and frees a heap buffer; the vector is left
  // empty and inline.
  void release() noexcept {
    drop_storage();
    data_ = inline_data();
    len_ = 0;
    cap_ = N;
  }
  // Takes o's elements into this empty inline vector; o is left empty.
  void take(InlineVec& o) noexcept {
    if (o.is_inline()) {
      if constexpr (kRelocatable<T>) {
        // Only the live elements: the rest of the room holds nothing.
        for (std::size_t i = 0; i < o.len_; ++i)
          std::memcpy(static_cast<void*>(inline_ + i * sizeof(T)),
                      static_cast<const void*>(o.inline_ + i * sizeof(T)), sizeof(T));
        len_ = std::exchange(o.len_, 0);
      } else {
        for (std::size_t i = 0; i < o.len_; ++i) new (data_ + i) T(std::move(o.data_[i]));
        len_ = o.len_;
        o.clear();
      }
      return;
    }
    data_ = std::exchange(o.data_, o.inline_data());
    len_ = std::exchange(o.len_, 0);
    cap_ = std::exchange(o.cap_, N);
  }

  T* data_ = inline_data();
  std::size_t len_ = 0;
  std::size_t cap_ = N;
  alignas(T) unsigned char inline_[N * sizeof(T)];
};

}  // namespace orvel::utils
