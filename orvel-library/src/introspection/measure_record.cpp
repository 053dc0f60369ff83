/*
 * Records that a measured element was matched to a location by key, and warns when that match did
 * not settle. Diagnosis repeats the keyed lookup on the last two runs, while equality, hashing and
 * debug text all work from the same four fields: key, base and two spans.
 */
#include "orvel-library/introspection/measure_record.h"

#include <algorithm>

#include "orvel-library/introspection/introspector.h"

namespace orvel::library {

namespace {

std::string u128_text(Hash128 n, bool hex) {
  // Widening comes before the shift, as shifting a 64-bit value by 64 is undefined.
  unsigned __int128 v = (static_cast<unsigned __int128>(n.hi) << 64) | n.lo;
  const unsigned base = hex ? 16 : 10;
  std::string digits;
  // Testing after the body makes zero print as "0". Digits come out lowest first, so 26 in hex
  // yields "a1" and is reversed to "1a".
  do {
    digits.push_back("0123456789abcdef"[static_cast<unsigned>(v % base)]);
    v /= base;
  } while (v != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string span_text(SpanBits s) { return "Span(" + std::to_string(s) + ")"; }

}  // namespace

std::string MeasureIntrospection::debug_text(bool hex) const {
  return "MeasureIntrospection(" + u128_text(key, hex) + ", " + debug_location(Location{base}) +
         ", " + span_text(measure_span) + ", " + span_text(elem_span) + ")";
}

std::optional<Diagnostic> MeasureIntrospection::diagnose(
    const DiagnoseInputs&, const IntrospectionHistory& history) const {
  // Only the last two answers decide; asking an introspector directly is
  // asking it under a fresh tracker whose record is dropped.
  std::optional<Location> before = history.runs[kHistoryRuns - 2]->keyed_location(key, Location{base});
  std::optional<Location> last = history.runs[kHistoryRuns - 1]->keyed_location(key, Location{base});
  // Two empty results count as equal; a match found in just one of the runs does not.
  if (before == last) return std::nullopt;
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = measure_span;
  d.message = Str("a measured element did not stabilize");
  d.hints.push_back(DiagnosticHint{kDetachedSpan, 0,
                                   Str("measurement tries to resolve introspections by finding "
                                       "the closest matching elements in the real document")});
  if (elem_span != kDetachedSpan)
    d.hints.push_back(DiagnosticHint{
        elem_span, 0, Str("the closest match for this element did not stabilize")});
  return d;
}

// The cast is unchecked, so the caller must already know that both records have this type.
bool MeasureIntrospection::eq_same_type(const RecordedIntrospection& other) const {
  const auto& o = static_cast<const MeasureIntrospection&>(other);
  return key == o.key && base == o.base && measure_span == o.measure_span &&
         elem_span == o.elem_span;
}

// Covers the same fields as eq_same_type, so that equal records hash alike; a new field belongs in
// both.
void MeasureIntrospection::hash_fields(DynHasher& h) const {
  h.write_hash(key);
  h.write_hash(base);
  h.write_u64(measure_span);
  h.write_u64(elem_span);
}

}  // namespace orvel::library
