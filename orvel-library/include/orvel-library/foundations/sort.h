// The stable sort of the array method sorted.
//
// The is-less test comes from the document (a `by` function) and need not
// be a strict weak order: it may answer false both ways, true both ways, or
// true for an element against itself. Whatever it answers, the sort ends
// after O(n log n) tests and leaves a permutation of its input; when the
// test is a strict weak order, equal elements keep their order. Every loop
// is bounded by positions, never by the answers, which is why the standard
// library's sorts (whose unguarded insertion step trusts the test to stop
// at the range's first element) are not used.
//
// Short runs are sorted by insertion, then merged bottom-up through one
// buffer of the same length. T must be default-constructible and movable.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace orvel::library {

inline constexpr size_t kSortRunLength = 16;

template <class T, class Less>
void stable_sort_by(std::span<T> items, Less&& less) {
  const size_t n = items.size();
  for (size_t start = 0; start < n; start += kSortRunLength) {
    const size_t end = std::min(n, start + kSortRunLength);
    for (size_t i = start + 1; i < end; ++i) {
      if (!less(items[i], items[i - 1])) continue;
      T item = std::move(items[i]);
      size_t j = i;
      do {
        items[j] = std::move(items[j - 1]);
        --j;
      } while (j > start && less(item, items[j - 1]));
      items[j] = std::move(item);
    }
  }
  if (n <= kSortRunLength) return;

  std::vector<T> buffer(n);
  std::span<T> from = items, to = buffer;
  for (size_t width = kSortRunLength; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
      size_t i = lo, j = mid, k = lo;
      // The left run wins ties, which keeps equal elements in order.
      while (i < mid && j < hi) to[k++] = less(from[j], from[i]) ? std::move(from[j++]) : std::move(from[i++]);
      while (i < mid) to[k++] = std::move(from[i++]);
      while (j < hi) to[k++] = std::move(from[j++]);
    }
    std::swap(from, to);
  }
  if (from.data() != items.data()) std::move(from.begin(), from.end(), items.begin());
}

}  // namespace orvel::library
