// Strokes: how a line is drawn. A `Stroke` leaves any of its six parts on
// auto, to be inherited from an outer setting (`fold_stroke`) or defaulted
// at the end (`fix_stroke`); a `FixedStroke` has every part decided and
// every length absolute, as frames and the exporters draw it.
//
// Contract: strokes, paints and dash patterns are plain values that own
// their parts (a gradient or tiling paint is shared by reference) and are
// never changed once built, so they may be read from any thread. Lengths
// are never NaN: every path that stores a miter limit stores 0 for a NaN.
// A stroke in the language is the dynamic value `stroke` over one shared
// `Stroke<Length>`.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/smart.h"
#include "orvel-library/visualize/paint.h"

namespace orvel::library {

class Args;
class DebugFormatter;
class StyleChain;
struct FunctionRecord;

enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };

// One dash-array entry: as long as the stroke is thick ("dot"), or a length.
template <class L>
struct DashLength {
  bool line_width = false;
  L length{};
  static DashLength dot() { return {true, {}}; }
  static DashLength of(L l) { return {false, l}; }
};

// A short list kept inline up to four entries (every named pattern fits),
// on the heap beyond.
template <class T>
class DashArray {
 public:
  DashArray() = default;
  DashArray(std::initializer_list<T> items) {
    for (const T& t : items) push_back(t);
  }
  void push_back(T v) {
    if (heap_.empty() && n_ < kInline) {
      inline_[n_++] = v;
      return;
    }
    if (heap_.empty()) heap_.assign(inline_.begin(), inline_.begin() + n_);
    heap_.push_back(v);
  }
  void reserve(size_t n) {
    if (n > kInline) heap_.reserve(n);
  }
  size_t size() const { return heap_.empty() ? n_ : heap_.size(); }
  bool empty() const { return size() == 0; }
  const T* begin() const { return heap_.empty() ? inline_.data() : heap_.data(); }
  const T* end() const { return begin() + size(); }
  const T& operator[](size_t i) const { return begin()[i]; }
  friend bool operator==(const DashArray& a, const DashArray& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  static constexpr size_t kInline = 4;
  std::array<T, kInline> inline_{};
  uint8_t n_ = 0;
  std::vector<T> heap_;  // holds every entry once it is used
};

// Dashes and gaps alternating, a dash first; the phase is how far into the
// pattern drawing starts. An empty array draws a solid line.
template <class L, class E = DashLength<L>>
struct DashPattern {
  DashArray<E> array;
  L phase{};
};

template <class L>
struct Stroke {
  Smart<Paint> paint;
  Smart<L> thickness;
  Smart<LineCap> cap;
  Smart<LineJoin> join;
  // Auto inherits; none is a set solid line that stops inheritance.
  Smart<std::optional<DashPattern<L>>> dash;
  Smart<double> miter_limit;
};
using LengthStroke = Stroke<Length>;
using AbsStroke = Stroke<double>;  // lengths in absolute units

struct FixedStroke {
  Paint paint = Paint::black();
  double thickness = kUnitsPerPt;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  std::optional<DashPattern<double, double>> dash;
  double miter_limit = 4.0;
};

// ---- Folding, resolving and fixing ----

// Every auto part of `inner` takes the outer's; set parts, a dash of none
// included, stay. In place, copying only the parts taken; true when
// `inner` changed.
template <class L>
bool fold_stroke_into(Stroke<L>& inner, const Stroke<L>& outer) {
  bool changed = false;
  auto take = [&changed](auto& in, const auto& out) {
    if (!in.is_auto() || out.is_auto()) return;
    in = out;
    changed = true;
  };
  take(inner.paint, outer.paint);
  take(inner.thickness, outer.thickness);
  take(inner.cap, outer.cap);
  take(inner.join, outer.join);
  take(inner.dash, outer.dash);
  take(inner.miter_limit, outer.miter_limit);
  return changed;
}
template <class L>
Stroke<L> fold_stroke(Stroke<L> inner, const Stroke<L>& outer) {
  fold_stroke_into(inner, outer);
  return inner;
}
// The lengths of a stroke against the chain's font size (absolute part
// plus the em part resolved; a NaN sum is 0); "dot" entries stay.
AbsStroke resolve_stroke(const LengthStroke& s, const StyleChain& chain);
DashPattern<double> resolve_dash_pattern(const DashPattern<Length>& d, const StyleChain& chain);
// Set parts win over `fallback`'s; a dash of auto takes the fallback's, a
// dash of none gives none, and "dot" entries become the fixed thickness.
// Writers cannot draw infinities: a non-finite miter limit becomes 1e6, a
// non-finite thickness, dash entry or phase 0.
FixedStroke fix_stroke(AbsStroke stroke, FixedStroke fallback = {});

// ---- Comparison, hashing and texts ----

bool stroke_eq(const LengthStroke& a, const LengthStroke& b);
// Every part in order, each after its presence flag.
void hash_stroke_dyn(const LengthStroke& s, DynHasher& h);
std::string stroke_repr(const LengthStroke& s);
void debug_stroke(DebugFormatter& f, const LengthStroke& s);
void debug_optional_stroke(DebugFormatter& f, const std::optional<LengthStroke>& s);
void debug_fixed_stroke(DebugFormatter& f, const FixedStroke& s);
void debug_line_cap(DebugFormatter& f, LineCap c);
void debug_line_join(DebugFormatter& f, LineJoin j);
void debug_dash_pattern(DebugFormatter& f, const DashPattern<Length>& d);
void debug_fixed_dash_pattern(DebugFormatter& f, const DashPattern<double, double>& d);
// An independent copy (a shared gradient or tiling stays shared).
inline LengthStroke clone_stroke(const LengthStroke& s) { return s; }

// ---- Casts ----

HintedResult<Smart<Paint>> cast_auto_paint(const Value& v);
HintedResult<Smart<Length>> cast_auto_length(const Value& v);
HintedResult<Smart<LineCap>> cast_auto_line_cap(const Value& v);
HintedResult<Smart<LineJoin>> cast_auto_line_join(const Value& v);
// An integer becomes a float.
HintedResult<Smart<double>> cast_auto_float(const Value& v);
// Auto, none, one of the ten pattern names, an array or a dictionary.
HintedResult<Smart<std::optional<DashPattern<Length>>>> cast_dash(Value v);
HintedResult<DashArray<DashLength<Length>>> cast_dash_array(Value v);
HintedResult<DashLength<Length>> cast_dash_length(const Value& v);
bool dash_pattern_castable(const Value& v);
CastInfo dash_pattern_cast_info();
// A stroke, a length (the thickness), a paint, or a dictionary of parts.
HintedResult<LengthStroke> cast_stroke(Value v);
HintedResult<std::optional<LengthStroke>> cast_optional_stroke(Value v);
HintedResult<LengthStroke> stroke_from_dict(Value dict);
HintedMessage stroke_cast_error(const Value& v);
CastInfo stroke_cast_info();

Value line_cap_to_value(LineCap c);
Value line_join_to_value(LineJoin j);
// A dictionary of "array" (lengths and "dot") and "phase".
Value dash_pattern_to_value(const DashPattern<Length>& d);

// ---- The `stroke` value ----

class StrokeValue final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x76697375616c697aULL, 0x0000000000000002ULL};
  explicit StrokeValue(LengthStroke s) : stroke(std::move(s)) {}
  const LengthStroke stroke;

  std::string debug() const override;
  std::string repr() const override { return stroke_repr(stroke); }
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override;
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override;
};

Value stroke_into_value(LengthStroke s);
// The part `name` ("paint" ... "miter-limit"), auto when unset; another
// name fails with the missing-field error of `stroke`.
HintedResult<Value> stroke_field(const LengthStroke& s, std::string_view name);
const TypeRecord& stroke_type_record();
const FunctionRecord& stroke_constructor();

template <>
struct Cast<LengthStroke> {
  static bool accepts(const Value& v);
  static HintedResult<LengthStroke> cast(Value v);
  static CastInfo describe() { return stroke_cast_info(); }
};
template <>
struct Cast<std::optional<LengthStroke>> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::None) || Cast<LengthStroke>::accepts(v);
  }
  static HintedResult<std::optional<LengthStroke>> cast(Value v) {
    return cast_optional_stroke(std::move(v));
  }
  static CastInfo describe() { return stroke_cast_info() + CastInfo::of(ValueKind::None); }
};
template <>
struct Cast<Paint> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Color) || v.is(ValueKind::Gradient) || v.is(ValueKind::Tiling);
  }
  static HintedResult<Paint> cast(Value v);
  static CastInfo describe() { return paint_cast_info(); }
};

}  // namespace orvel::library
