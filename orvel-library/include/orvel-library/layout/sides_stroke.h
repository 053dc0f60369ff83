// Per-side strokes: the border of a block, box or highlight, edge by edge.
// Each edge is unset (inherits), none (no line, stops inheritance) or a
// stroke whose own parts may still be unset; set rules fold edge by edge
// and, within an edge, part by part (`fold_stroke`).
//
// Contract: values; an edge's stroke is shared between copies and copied
// before it changes, so no copy sees another's folds. Casts consume the
// value they are given and return a complete record or an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/visualize/stroke.h"
#include "orvel-utils/rc.h"

namespace orvel::library {

// One edge: unset, none, or a stroke. The stroke is shared by reference and
// copied on write, and the edge keeps a mask of the stroke's set parts, so
// an edge is 16 bytes and a fold can tell from the mask alone whether the
// outer edge adds anything.
struct SideStroke {
  // Bits of `set_parts`, one per stroke part.
  enum Part : uint8_t {
    kPaint = 1,
    kThickness = 2,
    kCap = 4,
    kJoin = 8,
    kDash = 16,
    kMiterLimit = 32,
    kAllParts = 63,
  };

  SideStroke() = default;
  // A set edge: none when `s` is empty, else the stroke.
  explicit SideStroke(std::optional<LengthStroke> s);

  static SideStroke none();
  static SideStroke of(LengthStroke s);
  bool is_set() const { return state_ != State::Unset; }
  bool is_none() const { return state_ == State::None; }
  const LengthStroke* stroke() const { return state_ == State::Stroke ? &stroke_->s : nullptr; }
  // The stroke or nothing; set edges only.
  std::optional<LengthStroke> optional_stroke() const;
  // The stroke, moved out when no other edge shares it; stroke edges only.
  LengthStroke take_stroke() &&;
  // The stroke's parts that are not auto; 0 unless a stroke.
  uint8_t set_parts() const { return parts_; }
  // Takes from `outer` the parts this stroke leaves auto; both strokes.
  // True when a part was taken.
  bool fill_parts_from(const SideStroke& outer);
  // Unset equals only unset, none only none, strokes by stroke_eq.
  friend bool operator==(const SideStroke& a, const SideStroke& b);

 private:
  struct Shared : utils::RcObject {
    explicit Shared(LengthStroke k) : s(std::move(k)) {}
    LengthStroke s;
  };
  enum class State : uint8_t { Unset, None, Stroke };

  utils::RcPtr<Shared> stroke_;
  State state_ = State::Unset;
  uint8_t parts_ = 0;
};
using SidesStroke = Sides<SideStroke>;

// An empty dictionary gives four unset edges; a dictionary with an edge key
// ("left", "top", "right", "bottom", "x", "y", "rest") is read edge by edge;
// otherwise one optional stroke for all four edges; other values fail
// naming length, color, gradient, tiling, dictionary, stroke, none.
HintedResult<SidesStroke> cast_sides_stroke(Value v);

// Inner over outer: an unset inner takes the outer; a none on either side
// keeps the inner; two strokes merge part by part.
SideStroke fold_sides_stroke(SideStroke inner, const SideStroke& outer);
SidesStroke fold_sides_stroke(SidesStroke inner, const SidesStroke& outer);
// The same in place, copying only the parts `inner` takes.
void fold_sides_stroke_into(SidesStroke& inner, const SidesStroke& outer);

// The chain's properties of the field folded innermost over outer, then
// over `fallback`; `fallback` unchanged when nothing matches.
SidesStroke style_get_folded_sides_stroke(const StyleChain& chain, const ElementRecord& element,
                                          uint8_t field, const SidesStroke& fallback);

// One value (none or the stroke) when the edges are uniform and set, else a
// dictionary of the set edges keyed "left", "top", "right", "bottom".
Value sides_stroke_to_value(const SidesStroke& s);
bool sides_stroke_eq(const SidesStroke& a, const SidesStroke& b);
bool sides_stroke_is_uniform(const SidesStroke& s);
// Per edge: set flag, stroke flag, then the stroke's parts.
void hash_sides_stroke(DynHasher& h, const SidesStroke& s);
std::string debug_sides_stroke(const SidesStroke& s);

// The kinds an optional stroke accepts, for mismatch errors.
CastInfo optional_stroke_cast_info();

template <>
struct Cast<SidesStroke> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::None) || Cast<LengthStroke>::accepts(v);
  }
  static HintedResult<SidesStroke> cast(Value v);
  static CastInfo describe() { return optional_stroke_cast_info(); }
};
template <>
struct FieldType<SidesStroke> {
  static Value to_value(const SidesStroke& v) { return sides_stroke_to_value(v); }
  static void hash(DynHasher& h, const SidesStroke& v) { hash_sides_stroke(h, v); }
  static bool eq(const SidesStroke& a, const SidesStroke& b) { return sides_stroke_eq(a, b); }
  static std::string debug(const SidesStroke& v) { return debug_sides_stroke(v); }
};

}  // namespace orvel::library
