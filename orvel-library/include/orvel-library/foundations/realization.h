// The types of realization's entry (the `realize` slot of Routines): what
// a caller asks for, what it gets back, and the arena the answer lives in.
//
// Contract: realization turns content and a style chain into a flat list
// of (content, chain) pairs. Each pair points either into the caller's
// input or into the RealizationArena the caller hands in; so does every
// link of each pair's chain. The caller keeps the input and the arena alive
// (and unmoved) for as long as it reads the pairs, and releases everything
// at once by dropping the arena. An arena is used by one realization at a
// time, on one thread; separate realizations use separate arenas and share
// only immutable content.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "orvel-library/foundations/scalars.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/text/translations.h"
#include "orvel-utils/recycled_memory.h"

namespace orvel::library {

// Which caller realizes, and so which groupings and checks are in force.
// The payload beside it: a writable DocumentInfo for Document, a writable
// FragmentKind for Fragment, null otherwise. Bundle is reserved.
enum class RealizationKind : uint8_t {
  Bundle = 0,
  Document = 1,
  Fragment = 2,
  Paragraph = 3,
  Math = 4,
};

// The caller presets Block; realization writes Inline when the fragment's
// body turned out to be one run of inline material.
enum class FragmentKind : uint8_t { Inline = 0, Block = 1 };

// One output item: the content and the chain in force for it. "The same
// chain" means the same links, never equal contents (`same_chain`).
struct ContentStylePair {
  const Value* content = nullptr;
  StyleChain styles;
};

// Whether two chains consist of the very same links.
inline bool same_chain(const StyleChain& a, const StyleChain& b) {
  return a.begin() == b.begin() && a.size() == b.size() && a.outer() == b.outer();
}

// The metadata of one laid-out document, filled from document and text set
// rules met at the top level.
struct DocumentInfo {
  enum class DateKind : uint8_t { Auto, None, Given };
  std::optional<Str> title;
  std::vector<Str> author;
  std::optional<Str> description;
  std::vector<Str> keywords;
  DateKind date_kind = DateKind::Auto;
  Datetime date{};  // when date_kind is Given
  std::optional<Locale> locale;
};

// Items of one type in blocks taken from a bump region: they never move,
// and are destroyed, first stored first, when the store goes (before the
// region that holds them).
template <class T>
class StableStore {
 public:
  StableStore() = default;
  StableStore(const StableStore&) = delete;
  StableStore& operator=(const StableStore&) = delete;
  ~StableStore() {
    // What the items hold was made all over the realization and is long
    // out of the cache: each release waits on its own miss unless the
    // items a few places ahead are asked for while it runs.
    if (head_)
      for (size_t i = 0; i < kAhead && i < head_->used; ++i) warm(*head_->slot(i));
    for (Block* b = head_; b; b = b->next)
      for (size_t i = 0; i < b->used; ++i) {
        if (i + kAhead < b->used)
          warm(*b->slot(i + kAhead));
        else if (b->next && i + kAhead - b->used < b->next->used)
          warm(*b->next->slot(i + kAhead - b->used));
        b->slot(i)->~T();
      }
  }

  // Built in its slot from `args`: an item handed in by value would be
  // moved once more on its way there.
  template <class... Args>
  T& emplace(std::pmr::memory_resource& region, Args&&... args) {
    if (!tail_ || tail_->used == kPerBlock) grow(region);
    T* at = new (tail_->slot(tail_->used)) T(std::forward<Args>(args)...);
    ++tail_->used;
    ++size_;
    return *at;
  }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kPerBlock = 32;
  static constexpr size_t kAhead = 8;
  // Asks for the block an item's handle points to: a value's handle starts
  // its payload, after the head word; a list's is its first word. Only a
  // hint: a plain value's payload is no address, which the hint ignores.
  static void warm(const T& item) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&item);
    if constexpr (std::is_same_v<T, Value>) bytes = static_cast<const unsigned char*>(item.raw()) + 8;
    const void* handle;
    std::memcpy(&handle, bytes, sizeof handle);
    __builtin_prefetch(handle);
  }
  struct Block {
    Block* next = nullptr;
    size_t used = 0;
    alignas(T) unsigned char bytes[kPerBlock * sizeof(T)];
    T* slot(size_t i) { return std::launder(reinterpret_cast<T*>(bytes + i * sizeof(T))); }
  };
  void grow(std::pmr::memory_resource& region) {
    Block* b = new (region.allocate(sizeof(Block), alignof(Block))) Block;
    (tail_ ? tail_->next : head_) = b;
    tail_ = b;
  }

  Block* head_ = nullptr;
  Block* tail_ = nullptr;
  size_t size_ = 0;
};

// Everything one realization makes: contents and style lists in stores
// whose elements never move, chain links and scratch vectors in one bump
// region, which holds the stores' blocks too. Nothing is freed before the
// arena itself.
class RealizationArena {
 public:
  RealizationArena() = default;
  RealizationArena(const RealizationArena&) = delete;
  RealizationArena& operator=(const RealizationArena&) = delete;

  const Value& store(Value&& content) { return contents_.emplace(bump_, std::move(content)); }
  const Value& store(const Value& content) { return contents_.emplace(bump_, content); }
  const Styles& store_styles(Styles&& styles) { return styles_.emplace(bump_, std::move(styles)); }
  const Styles& store_styles(const Styles& styles) { return styles_.emplace(bump_, styles); }
  // A copy of the chain that outlives the caller's frame, so inner chains
  // may link to it.
  const StyleChain* store_chain(const StyleChain& chain) {
    void* at = bump_.allocate(sizeof(StyleChain), alignof(StyleChain));
    return new (at) StyleChain(chain);  // trivially destructible: never destroyed
  }
  // For temporary vectors of one realization.
  std::pmr::memory_resource* bump() { return &bump_; }
  // Holds `owner` as long as the arena lives, so stored pairs may point
  // into what it holds (a realization kept elsewhere).
  void keep(std::shared_ptr<const void> owner) { kept_.push_back(std::move(owner)); }

  size_t stored_contents() const { return contents_.size(); }

 private:
  // The region's first room, kept on the thread between realizations: most
  // need no more, and taking it afresh from the allocator (aligned, and too
  // large for its per-thread cache) cost as much as a small one's pairs.
  static constexpr size_t kFirstRoom = 4096;
  using FirstRoomMemory = utils::RecycledMemory<kFirstRoom, 4>;
  struct FirstRoom {
    void* bytes = FirstRoomMemory::take();
    FirstRoom() = default;
    FirstRoom(const FirstRoom&) = delete;
    FirstRoom& operator=(const FirstRoom&) = delete;
    ~FirstRoom() { FirstRoomMemory::give(bytes); }
  };
  // Declared first, so it outlives the region carved from it.
  FirstRoom first_room_;
  // Declared before the stores, so it outlives the stores whose blocks it holds.
  std::pmr::monotonic_buffer_resource bump_{first_room_.bytes, kFirstRoom};
  StableStore<Value> contents_;
  StableStore<Styles> styles_;
  std::vector<std::shared_ptr<const void>> kept_;
};

// Copies the document element's properties that `chain` holds into `info`
// (title, author, description, keywords, date; a field the chain does not
// hold stays as it is).
void document_info_from_styles(DocumentInfo& info, const StyleChain& chain);
// Sets the locale from the text element's `lang` and `region` in `chain`,
// unless it is set already or the chain sets neither.
void document_info_fill_locale(DocumentInfo& info, const StyleChain& chain);

}  // namespace orvel::library
