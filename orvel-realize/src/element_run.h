// Elements of one type that a realization makes by the thousand (tags,
// pieces of cut text), placed a few dozen to an allocation instead of one
// each. Private to the library.
//
// Each element keeps the block it lies in, and the block goes with the
// last of its elements, so an element may outlive the realization and be
// freed on any thread, as one made with `new` may. Its copies (a clone, a
// copy made unique) are plain elements of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "orvel-library/foundations/records.h"
#include "orvel-utils/block_run.h"
#include "orvel-utils/recycled_memory.h"

namespace orvel::realize {

template <class E>
class ElementRun {
 public:
  ElementRun() = default;
  ElementRun(const ElementRun&) = delete;
  ElementRun& operator=(const ElementRun&) = delete;

  // A new element in the run, built from `args` as E is; its only holder
  // is the answer.
  template <class... Args>
  library::Rc<library::ContentHeader> make(Args&&... args) {
    // A realization making only a few of them allocates no block: one kept
    // (frames hold their tags) would keep the whole block for them.
    if (made_ < kAlone) {
      ++made_;
      return library::Rc<library::ContentHeader>::adopt_fresh(new Alone(std::forward<Args>(args)...));
    }
    const utils::BlockRun::Place place = places_.next();
    std::memcpy(place.at, &place.block, sizeof place.block);
    Placed* e = new (place.at + kPrefix) Placed(std::forward<Args>(args)...);
    return library::Rc<library::ContentHeader>::adopt_fresh(e);
  }

 private:
  // The element as placed: deleting it, through any base, gives its place
  // back to its block, whose address lies just before it.
  struct Placed final : E {
    // Default-initialized, not value-initialized: every member of the
    // elements placed here has an initializer of its own, so zeroing the
    // whole element first would only be written over.
    Placed() {}
    template <class... Args>
    explicit Placed(Args&&... args) : E(std::forward<Args>(args)...) {}
    static void* operator new(std::size_t, unsigned char* at) noexcept { return at; }
    // For a constructor that throws: the place goes as a made one would.
    static void operator delete(void* e, unsigned char*) noexcept { operator delete(e); }
    static void operator delete(void* e) noexcept {
      utils::RunBlock* block;
      std::memcpy(&block, static_cast<unsigned char*>(e) - kPrefix, sizeof block);
      // A walk freeing many of them gives their holds back a block at a
      // time.
      utils::RunBlock::let_go_counted(block);
    }
  };
  // One of the first few, each an allocation of its own, taken from and
  // given back to the blocks of its size this thread keeps: a small
  // container's realization makes a handful, and the allocator's own path
  // for each was much of its cost.
  struct Alone final : E {
    // Default-initialized, as placed ones are.
    Alone() {}
    template <class... Args>
    explicit Alone(Args&&... args) : E(std::forward<Args>(args)...) {}
    static void* operator new(std::size_t size) { return Memory::take(size); }
    static void operator delete(void* e, std::size_t size) noexcept { Memory::give(e, size); }
  };
  static constexpr std::size_t kAlone = 16;
  using Memory = utils::RecycledMemory<sizeof(Alone), kAlone>;
  static_assert(alignof(Alone) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  static constexpr std::size_t kPrefix =
      (sizeof(utils::RunBlock*) + alignof(Placed) - 1) / alignof(Placed) * alignof(Placed);

  std::size_t made_ = 0;
  utils::BlockRun places_{kPrefix + sizeof(Placed), alignof(Placed), SIZE_MAX};
};

}  // namespace orvel::realize
