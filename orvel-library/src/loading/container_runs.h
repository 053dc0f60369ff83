// The records and item buffers of one read's small containers, taken from
// runs the read keeps, one per room: a document of many maps and arrays of
// up to sixteen entries (a chapter's dozen blocks, a record's fields) makes
// one allocation for a few dozen of them instead of one each, and frees as
// few. A container kept after the rest of the read's value is gone keeps
// its block's memory (at most ≈ 30 KB) until it goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

class ContainerRuns {
 public:
  // A record whose map keeps its first `room` entries in place.
  Rc<DictRecord> record(size_t room) {
    if (room == 0 || room > kRooms) return DictRecord::with_room(room);
    std::optional<DictRecordRun>& run = records_[room - 1];
    if (!run) run.emplace(room, kUnbounded);
    return run->next();
  }
  // The same record as an empty dictionary, made in place.
  Value dict(size_t room) {
    if (room == 0 || room > kRooms) return Value::dict(DictRecord::with_room(room));
    std::optional<DictRecordRun>& run = records_[room - 1];
    if (!run) run.emplace(room, kUnbounded);
    return run->next_dict();
  }
  // An empty buffer with room for `room` items.
  EcoVec<Value> items(size_t room) {
    EcoVec<Value> out;
    if (room == 0) return out;
    if (room > kRooms) {
      out.reserve(room);
      return out;
    }
    std::optional<EcoVec<Value>::Run>& run = items_[room - 1];
    if (!run) run.emplace(room, kUnbounded);
    return run->next();
  }

 private:
  static constexpr size_t kRooms = 16;
  // A run hands out buffers until it ends; the block it ends in gives back
  // the places it did not hand out.
  static constexpr size_t kUnbounded = SIZE_MAX;

  std::array<std::optional<DictRecordRun>, kRooms> records_;
  std::array<std::optional<EcoVec<Value>::Run>, kRooms> items_;
};

}  // namespace orvel::library
