// Track sizings: the column, row and gutter sizes of a grid or table, one
// `Sizing` per track.
//
// Contract: a plain value. Up to four tracks live inside the list itself, so
// the usual short lists (a few columns, one gutter) allocate nothing; a
// fifth track moves every track into storage of the list's own. Copies are
// independent. The cast takes one size, a count of automatic tracks or an
// array of sizes; a count above `kMaxTrackCount` fails with "number too
// large" before anything is allocated.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"

namespace orvel::library {

// The most tracks a count may ask for: the cell grid holds no more.
inline constexpr uint64_t kMaxTrackCount = 1'048'576;

class TrackSizings {
 public:
  TrackSizings() = default;
  TrackSizings(std::initializer_list<Sizing> tracks) {
    for (const Sizing& s : tracks) push_back(s);
  }

  void push_back(const Sizing& s);
  void reserve(size_t n) {
    if (n > kInline) heap_.reserve(n);
  }
  size_t size() const { return heap_.empty() ? n_ : heap_.size(); }
  bool empty() const { return size() == 0; }
  const Sizing* begin() const { return heap_.empty() ? inline_.data() : heap_.data(); }
  const Sizing* end() const { return begin() + size(); }
  const Sizing& operator[](size_t i) const { return begin()[i]; }
  // Whether the tracks live inside the list (no storage of their own).
  bool is_inline() const { return heap_.empty(); }
  friend bool operator==(const TrackSizings& a, const TrackSizings& b);

 private:
  static constexpr size_t kInline = 4;
  std::array<Sizing, kInline> inline_{};
  uint8_t n_ = 0;
  std::vector<Sizing> heap_;  // every track once there are more than four
};

// The empty list, made once.
const TrackSizings& empty_track_sizings();

// Auto, a relative length or a fraction gives one track; an integer n gives
// n automatic tracks ("number must be positive" below 1, "number too large"
// above kMaxTrackCount); an array gives one track per entry (the first
// failing entry's error); other kinds fail naming auto, relative length,
// fraction, integer and array.
HintedResult<TrackSizings> cast_track_sizings(Value v);
CastInfo track_sizings_input();
// An array of auto, relative-length and fraction values, one per track.
Value track_sizings_to_value(const TrackSizings& t);
// "TrackSizings([Auto, Rel(...), Fr(...)])".
std::string debug_track_sizings(const TrackSizings& t);
// The track count, then each track's kind and numbers.
void hash_sizings(DynHasher& h, const TrackSizings& t);

// Every named argument `name` cast to a list, the last one winning; the
// first failing cast ends the take at that value's span.
SourceResult<std::optional<TrackSizings>> take_named_track_sizings(Args& args,
                                                                   std::string_view name);

template <>
struct Cast<TrackSizings> {
  static bool accepts(const Value& v) {
    return Cast<Sizing>::accepts(v) || v.is(ValueKind::Int) || v.is(ValueKind::Array);
  }
  static HintedResult<TrackSizings> cast(Value v);
  static CastInfo describe() { return track_sizings_input(); }
};
template <>
struct FieldType<TrackSizings> {
  static Value to_value(const TrackSizings& v) { return track_sizings_to_value(v); }
  static void hash(DynHasher& h, const TrackSizings& v) { hash_sizings(h, v); }
  static bool eq(const TrackSizings& a, const TrackSizings& b) { return a == b; }
  static std::string debug(const TrackSizings& v) { return debug_track_sizings(v); }
};

}  // namespace orvel::library
