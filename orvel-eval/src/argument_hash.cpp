#include "argument_hash.h"

#include <array>
#include <cstdint>
#include <optional>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/records.h"
#include "orvel-utils/memo.h"

namespace orvel::eval {

using library::Value;
using library::ValueKind;

namespace {

// Where a large collection's items live, with their kind and count:
// nothing else shares them while the table holds the collection.
struct Identity {
  const void* place = nullptr;
  std::size_t len = 0;
  ValueKind kind = ValueKind::None;
  friend bool operator==(const Identity&, const Identity&) = default;
};

std::optional<Identity> large_collection(const Value& v) {
  if (v.is(ValueKind::Array)) {
    const auto& items = v.as_array();
    if (items.size() >= kRememberedEntries)
      return Identity{items.data(), items.size(), ValueKind::Array};
  } else if (v.is(ValueKind::Dict)) {
    const library::DictRecord* record = v.as_dict().get();
    if (record && record->map.size() >= kRememberedEntries)
      return Identity{record, record->map.size(), ValueKind::Dict};
  }
  return std::nullopt;
}

struct Slot {
  Identity id;
  Value held;  // keeps the buffer alive and unshared with any writer
  utils::Hash128 hash;
};

struct Remembered {
  std::array<Slot, kRememberedSlots> slots;
  std::size_t run = 0;

  Slot& slot_for(const Identity& id) {
    const auto bits = reinterpret_cast<std::uintptr_t>(id.place) ^ id.len;
    // An allocation's lowest bits hardly vary; the multiply spreads the rest.
    const std::uint64_t mixed = (bits >> 4) * 0x9E3779B97F4A7C15ULL;
    return slots[mixed >> (64 - 6)];
  }

  // The collections of earlier runs are let go when a new run starts. Their
  // data is then still held by the cache entries that made it (entries live
  // for several runs), so letting go is a count step; kept longer, the table
  // would be their last holder and free a whole old book on the caller's
  // path, which ageing otherwise frees in the background.
  void start(std::size_t now) {
    if (run == now) return;
    for (Slot& slot : slots) slot = Slot{};
    run = now;
  }
};
static_assert(kRememberedSlots == 64, "slot_for takes the top six bits");

utils::Hash128 collection_hash(const Value& v, const Identity& id) {
  thread_local Remembered table;
  table.start(utils::memo_detail::current_run());
  Slot& slot = table.slot_for(id);
  if (slot.id == id) return slot.hash;
  const utils::Hash128 hash = utils::hash128([&](utils::Hasher& h) { library::hash_value(h, v); });
  slot.held = v;
  slot.id = id;
  slot.hash = hash;
  return hash;
}

}  // namespace

void feed_argument(utils::Hasher& h, const Value& v) {
  // The commonest scalars are written here, byte for byte as the value
  // hash writes them (kind, then payload), without its general walk.
  switch (v.kind()) {
    case ValueKind::None:
    case ValueKind::Auto:
      h.write_len(static_cast<uint64_t>(v.kind()));
      return;
    case ValueKind::Bool:
      h.write_len(static_cast<uint64_t>(v.kind()));
      h.write_u8(v.as_bool() ? 1 : 0);
      return;
    case ValueKind::Int:
      h.write_len(static_cast<uint64_t>(v.kind()));
      h.write_u64(static_cast<uint64_t>(v.as_int()));
      return;
    default:
      break;
  }
  if (std::optional<Identity> id = large_collection(v)) {
    h.write_hash(collection_hash(v, *id));
    return;
  }
  library::hash_value(h, v);
}

}  // namespace orvel::eval
