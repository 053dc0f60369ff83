#include "orvel-utils/inline_vec.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel::utils {
namespace {

// A heap text whose live copies are counted, so every element made is
// seen destroyed (and ASan sees any element used after its end).
struct Counted {
  static inline int live = 0;
  std::string text;
  // Out of line: inlined into a vector's slot, GCC 12's bounds check takes
  // the string's append for a write past the element (a false warning).
  [[gnu::noinline]] explicit Counted(std::string t) : text(std::move(t) + " long enough for the heap") {
    ++live;
  }
  Counted(const Counted& o) : text(o.text) { ++live; }
  Counted(Counted&& o) noexcept : text(std::move(o.text)) { ++live; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) noexcept = default;
  ~Counted() { --live; }
};

using Vec = InlineVec<Counted, 2>;

std::vector<std::string> texts(const Vec& v) {
  std::vector<std::string> out;
  for (const Counted& c : v) out.push_back(c.text.substr(0, c.text.find(' ')));
  return out;
}

using Texts = std::vector<std::string>;

TEST(InlineVec, ShortListsStayInPlaceAndLongOnesMoveOutInOrder) {
  {
    Vec v;
    v.push_back(Counted("a"));
    v.emplace_back("b");
    EXPECT_TRUE(v.is_inline());
    EXPECT_EQ(texts(v), (Texts{"a", "b"}));
    v.insert(0, Counted("c"));  // a third moves the list to the heap
    EXPECT_FALSE(v.is_inline());
    v.insert(3, Counted("d"));
    v.insert(2, Counted("e"));
    EXPECT_EQ(texts(v), (Texts{"c", "a", "e", "b", "d"}));
    EXPECT_EQ(v.remove(1).text.substr(0, 1), "a");
    EXPECT_EQ(v.pop_back().text.substr(0, 1), "d");
    EXPECT_EQ(texts(v), (Texts{"c", "e", "b"}));
    v.truncate(1);
    EXPECT_EQ(texts(v), (Texts{"c"}));
    EXPECT_EQ(Counted::live, 1);
    // An element of the list itself, pushed while the list grows.
    for (int i = 0; i < 6; ++i) v.push_back(v.front());
    EXPECT_EQ(v.size(), 7u);
    EXPECT_EQ(texts(v).back(), "c");
    EXPECT_THROW(v.remove(7), support::InvariantFailure);
    EXPECT_THROW(v.insert(8, Counted("x")), support::InvariantFailure);
    v.clear();
    EXPECT_TRUE(v.empty());
    v.reserve(2);
    EXPECT_FALSE(v.is_inline());  // a heap buffer is kept once made
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(InlineVec, MovesLeaveTheSourceEmptyAndCopiesAreIndependent) {
  {
    for (int n : {0, 1, 2, 3, 5}) {
      Vec v;
      for (int i = 0; i < n; ++i) v.emplace_back(std::to_string(i));
      Texts want = texts(v);
      Vec copy = v;
      Vec moved = std::move(v);
      EXPECT_TRUE(v.empty()) << n;
      EXPECT_TRUE(v.is_inline()) << n;
      EXPECT_EQ(texts(moved), want) << n;
      EXPECT_EQ(moved.is_inline(), n <= 2) << n;
      if (n > 0) copy.front().text = "changed";
      EXPECT_EQ(texts(moved), want) << n;
      // Assignment over a list of the other form, in both directions.
      Vec target;
      for (int i = 0; i < 4 - n; ++i) target.emplace_back("t");
      target = std::move(moved);
      EXPECT_EQ(texts(target), want) << n;
      target = copy;
      EXPECT_EQ(target.size(), static_cast<size_t>(n)) << n;
      Vec& same = target;
      target = same;  // self-assignment keeps the items
      EXPECT_EQ(target.size(), static_cast<size_t>(n)) << n;
      v.emplace_back("after");  // a moved-from list is usable
      EXPECT_EQ(texts(v), (Texts{"after"})) << n;
    }
  }
  EXPECT_EQ(Counted::live, 0);
}

// Counts its moves; a text of "throw" fails its construction.
struct Moved {
  static inline int moves = 0;
  Counted item;
  explicit Moved(const std::string& t)
      : item(t == "throw" ? throw std::runtime_error("refused") : Counted(t)) {}
  Moved(Moved&& o) noexcept : item(std::move(o.item)) { ++moves; }
};

TEST(InlineVec, ElementsAreMadeInTheirSlotAndAFailedGrowthKeepsTheList) {
  {
    InlineVec<Moved, 2> v;
    v.emplace_back("a");
    v.emplace_back("b");
    EXPECT_EQ(Moved::moves, 0);  // made where they stay, in place
    EXPECT_THROW(v.emplace_back("throw"), std::runtime_error);
    EXPECT_TRUE(v.is_inline());
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].item.text.substr(0, 1), "b");
    EXPECT_EQ(Counted::live, 2);
    v.emplace_back("c");  // the growth moves the two, the third is made in place
    EXPECT_EQ(Moved::moves, 2);
    v.emplace_back("d");
    EXPECT_EQ(Moved::moves, 2);
    EXPECT_THROW(v.emplace_back("throw"), std::runtime_error);  // full again
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(v.back().item.text.substr(0, 1), "d");
    // The new element is made from a text inside the full list itself.
    v.emplace_back(v.front().item.text);
    EXPECT_EQ(v.back().item.text.substr(0, 1), "a");
  }
  EXPECT_EQ(Counted::live, 0);
}

// One heap item behind a pointer, moved by its bytes once marked
// relocatable below: a byte move that copies or drops one too many shows as
// a wrong order, a count off by one or a double free.
struct Owned {
  std::unique_ptr<Counted> item;
  explicit Owned(std::string t) : item(std::make_unique<Counted>(std::move(t))) {}
};

}  // namespace

template <>
inline constexpr bool kRelocatable<Owned> = true;

namespace {

TEST(InlineVec, RelocatableItemsInsertedAnywhereKeepTheirOrderAndItems) {
  for (size_t n : {1u, 2u, 3u, 5u}) {
    for (size_t at = 0; at <= n; ++at) {
      {
        InlineVec<Owned, 2> v;
        Texts want;
        for (size_t i = 0; i < n; ++i) {
          v.emplace_back(std::to_string(i));
          want.push_back(std::to_string(i));
        }
        v.insert(at, Owned("x"));
        want.insert(want.begin() + static_cast<std::ptrdiff_t>(at), "x");
        Texts got;
        for (const Owned& o : v) got.push_back(o.item->text.substr(0, o.item->text.find(' ')));
        EXPECT_EQ(got, want) << n << " " << at;
        EXPECT_EQ(Counted::live, static_cast<int>(n + 1)) << n << " " << at;
      }
      EXPECT_EQ(Counted::live, 0) << n << " " << at;
    }
  }
}

TEST(InlineVec, MadeItemsAreBuiltInTheirSlotWithNoMove) {
  Moved::moves = 0;
  {
    InlineVec<Moved, 2> v;
    v.push_made([] { return Moved("a"); });
    v.push_made([] { return Moved("b"); });
    EXPECT_EQ(Moved::moves, 0);
    EXPECT_THROW(v.push_made([] { return Moved("throw"); }), std::runtime_error);
    EXPECT_TRUE(v.is_inline());
    EXPECT_EQ(v.size(), 2u);
    v.push_made([] { return Moved("c"); });  // full: made, then moved in with the two
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.back().item.text.substr(0, 1), "c");
    EXPECT_EQ(Counted::live, 3);
    Moved::moves = 0;
    v.push_made([] { return Moved("d"); });  // room on the heap: no move
    EXPECT_EQ(Moved::moves, 0);
    EXPECT_EQ(v.back().item.text.substr(0, 1), "d");
  }
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
}  // namespace orvel::utils
