/*
 * Holds a list of track sizings that starts in an inline buffer and moves to the heap once that is
 * full, and converts such lists from and to script values. The input may be a single sizing, a
 * count of tracks or an array of sizings. Comparison, debug text and hashing go through the list's
 * own size and element access, so they need not know where the items lie.
 */
#include "orvel-library/layout/grid/track_sizings.h"

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/debug.h"

namespace orvel::library {

// The first kInline items stay in inline_. The push that finds it full copies them to heap_ and
// appends there; from then on heap_ is non-empty, so it alone takes new items and n_ stops
// growing.
void TrackSizings::push_back(const Sizing& s) {
  if (heap_.empty() && n_ < kInline) {
    inline_[n_++] = s;
    return;
  }
  if (heap_.empty()) heap_.assign(inline_.begin(), inline_.begin() + n_);
  heap_.push_back(s);
}

bool operator==(const TrackSizings& a, const TrackSizings& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

const TrackSizings& empty_track_sizings() {
  static const TrackSizings kEmpty;
  return kEmpty;
}

CastInfo track_sizings_input() {
  return Cast<Sizing>::describe() + CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Array);
}

HintedResult<TrackSizings> cast_track_sizings(Value v) {
  if (Cast<Sizing>::accepts(v)) {
    LW_TRY(Sizing s, cast_sizing(v));
    return TrackSizings{s};
  }
  // A count of 3 becomes three auto tracks.
  if (v.is(ValueKind::Int)) {
    LW_TRY(int64_t n, value_to_positive_int(v));
    // A count is no promise to fill the tracks: refuse it before reserving.
    if (static_cast<uint64_t>(n) > kMaxTrackCount) return support::err(hinted(Str("number too large")));
    TrackSizings out;
    out.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) out.push_back(Sizing::auto_());
    return out;
  }
  if (v.is(ValueKind::Array)) {
    TrackSizings out;
    out.reserve(v.as_array().size());
    for (const Value& item : v.as_array()) {
      LW_TRY(Sizing s, cast_sizing(item));
      out.push_back(s);
    }
    return out;
  }
  return support::err(cast_mismatch_error(track_sizings_input(), v));
}

Value track_sizings_to_value(const TrackSizings& t) {
  EcoVec<Value> items;
  for (const Sizing& s : t) items.push_back(FieldType<Sizing>::to_value(s));
  return Value::array(std::move(items));
}

std::string debug_track_sizings(const TrackSizings& t) {
  std::string out = "TrackSizings([";
  for (size_t i = 0; i < t.size(); ++i) {
    if (i) out += ", ";
    out += debug_sizing(t[i]);
  }
  out += "])";
  return out;
}

// The length goes in first, so that the items of one list cannot run together with whatever is
// hashed next.
void hash_sizings(DynHasher& h, const TrackSizings& t) {
  h.write_len(t.size());
  for (const Sizing& s : t) hash_sizing(h, s);
}

SourceResult<std::optional<TrackSizings>> take_named_track_sizings(Args& args,
                                                                   std::string_view name) {
  return args.take_named<TrackSizings>(name);
}

HintedResult<TrackSizings> Cast<TrackSizings>::cast(Value v) {
  return cast_track_sizings(std::move(v));
}

}  // namespace orvel::library
