// Box geometry given edge by edge or corner by corner (Sides, Corners), and
// the size wrappers of element fields: Smart (auto or a value), Sizing
// (auto, relative length or fraction) and Spacing (relative length or
// fraction); their casts from language values, their folded reads along a
// style chain and their conversion back to values.
//
// Contract: every record here is a small plain value that allocates
// nothing; only error messages and the dictionary of a conversion back to a
// value do. An unset position (nothing said at this level) differs from a
// position set to zero. A cast either returns a complete record or an
// error, and consumes the dictionary it is given.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/layout/smart.h"
#include "orvel-library/visualize/paint.h"

namespace orvel::library {

template <class T>
struct Sides {
  T left{}, top{}, right{}, bottom{};

  static Sides splat(const T& v) { return {v, v, v, v}; }
  bool is_uniform() const { return top == left && right == left && bottom == left; }
  template <class F>
  auto map(F&& f) const -> Sides<decltype(f(left))> {
    return {f(left), f(top), f(right), f(bottom)};
  }
  friend bool operator==(const Sides&, const Sides&) = default;
};

template <class T>
struct Corners {
  T top_left{}, top_right{}, bottom_right{}, bottom_left{};

  static Corners splat(const T& v) { return {v, v, v, v}; }
  bool is_uniform() const {
    return top_right == top_left && bottom_right == top_left && bottom_left == top_left;
  }
  template <class F>
  auto map(F&& f) const -> Corners<decltype(f(top_left))> {
    return {f(top_left), f(top_right), f(bottom_right), f(bottom_left)};
  }
  friend bool operator==(const Corners&, const Corners&) = default;
};

// Exact equality of the three parts; a NaN part is a broken invariant.
bool rel_eq(const Rel& a, const Rel& b);

// A relative length that may be unset at this level.
struct OptRel {
  std::optional<Rel> v;
  friend bool operator==(const OptRel& a, const OptRel& b) {
    if (!a.v || !b.v) return a.v.has_value() == b.v.has_value();
    return rel_eq(*a.v, *b.v);
  }
};
using SidesRel = Sides<OptRel>;
using CornersRel = Corners<OptRel>;

inline bool sides_rel_eq(const SidesRel& a, const SidesRel& b) { return a == b; }
inline bool sides_rel_is_uniform(const SidesRel& s) { return s.is_uniform(); }
inline bool sides_rel_eq(const CornersRel& a, const CornersRel& b) { return a == b; }
inline bool sides_rel_is_uniform(const CornersRel& c) { return c.is_uniform(); }

struct Sizing {
  enum class Kind : uint8_t { Auto, Rel, Fr };
  Kind kind = Kind::Auto;
  Rel rel;
  Fr fr;
  static Sizing auto_() { return {}; }
  static Sizing of_rel(Rel r) { return {Kind::Rel, r, {}}; }
  static Sizing of_fr(Fr f) { return {Kind::Fr, {}, f}; }
  friend bool operator==(const Sizing& a, const Sizing& b);
};

struct Spacing {
  enum class Kind : uint8_t { Rel, Fr };
  Kind kind = Kind::Rel;
  Rel rel;
  Fr fr;
  static Spacing of_rel(Rel r) { return {Kind::Rel, r, {}}; }
  static Spacing of_fr(Fr f) { return {Kind::Fr, {}, f}; }
  friend bool operator==(const Spacing& a, const Spacing& b);
};

// ---- Casts ----

HintedResult<Smart<Rel>> cast_smart_rel_length(const Value& v);
HintedResult<Sizing> cast_sizing(const Value& v);
HintedResult<Spacing> cast_spacing(const Value& v);
HintedResult<Smart<Spacing>> cast_smart_spacing(const Value& v);
// None gives no paint.
HintedResult<std::optional<Paint>> cast_optional_paint(const Value& v);
// A relative length for all four, or a dictionary keyed by side ("left",
// "top", "right", "bottom", "x", "y", "rest").
HintedResult<SidesRel> cast_sides_rel(Value v);
// A relative length for all four, or a dictionary keyed by corner or side.
HintedResult<CornersRel> cast_corners_rel(Value v);

// ---- Back to values ----

// One relative length when uniform and set; else a dictionary of the set
// positions in record order.
Value sides_rel_to_value(const SidesRel& s);
Value corners_rel_to_value(const CornersRel& c);

// ---- Folded reads ----

// The innermost set value of each position along the chain, then the
// default's position for those still unset; the default unchanged when
// nothing matches.
SidesRel style_get_folded_sides_rel(const StyleChain& chain, const ElementRecord* element,
                                    uint8_t field, const SidesRel& fallback);
CornersRel style_get_folded_corners_rel(const StyleChain& chain, const ElementRecord* element,
                                        uint8_t field, const CornersRel& fallback);
// The same position-wise rule for two records: inner's set positions win.
SidesRel fold_sides_rel(const SidesRel& inner, const SidesRel& outer);
CornersRel fold_corners_rel(const CornersRel& inner, const CornersRel& outer);

// ---- Debug texts ----

std::string debug_rel(const Rel& r);
std::string debug_opt_rel(const OptRel& r);
std::string debug_sides_rel(const SidesRel& s);
std::string debug_corners_rel(const CornersRel& c);
std::string debug_sizing(const Sizing& s);
std::string debug_spacing(const Spacing& s);
std::string debug_smart_rel(const Smart<Rel>& s);
std::string debug_smart_spacing(const Smart<Spacing>& s);

// ---- Field value types ----

template <>
struct Cast<SidesRel> {
  static bool accepts(const Value& v) { return Cast<Rel>::accepts(v) || v.is(ValueKind::Dict); }
  static HintedResult<SidesRel> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Relative) + CastInfo::of(ValueKind::Dict);
  }
};
template <>
struct Cast<CornersRel> {
  static bool accepts(const Value& v) { return Cast<Rel>::accepts(v) || v.is(ValueKind::Dict); }
  static HintedResult<CornersRel> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Relative) + CastInfo::of(ValueKind::Dict);
  }
};
template <>
struct Cast<Sizing> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || Cast<Rel>::accepts(v) || v.is(ValueKind::Fraction);
  }
  static HintedResult<Sizing> cast(Value v);
  static CastInfo describe();
};

void hash_opt_rel(DynHasher& h, const OptRel& r);
void hash_sizing(DynHasher& h, const Sizing& s);
void hash_smart_spacing(DynHasher& h, const Smart<Spacing>& s);

template <>
struct FieldType<SidesRel> {
  static Value to_value(const SidesRel& v) { return sides_rel_to_value(v); }
  static void hash(DynHasher& h, const SidesRel& v) {
    for (const OptRel* p : {&v.left, &v.top, &v.right, &v.bottom}) hash_opt_rel(h, *p);
  }
  static bool eq(const SidesRel& a, const SidesRel& b) { return a == b; }
  static std::string debug(const SidesRel& v) { return debug_sides_rel(v); }
  static SidesRel fold(SidesRel inner, const SidesRel& outer) { return fold_sides_rel(inner, outer); }
};
template <>
struct FieldType<CornersRel> {
  static Value to_value(const CornersRel& v) { return corners_rel_to_value(v); }
  static void hash(DynHasher& h, const CornersRel& v) {
    for (const OptRel* p : {&v.top_left, &v.top_right, &v.bottom_right, &v.bottom_left})
      hash_opt_rel(h, *p);
  }
  static bool eq(const CornersRel& a, const CornersRel& b) { return a == b; }
  static std::string debug(const CornersRel& v) { return debug_corners_rel(v); }
  static CornersRel fold(CornersRel inner, const CornersRel& outer) {
    return fold_corners_rel(inner, outer);
  }
};
template <>
struct FieldType<Sizing> {
  static Value to_value(const Sizing& v);
  static void hash(DynHasher& h, const Sizing& v) { hash_sizing(h, v); }
  static bool eq(const Sizing& a, const Sizing& b) { return a == b; }
  static std::string debug(const Sizing& v) { return debug_sizing(v); }
};

}  // namespace orvel::library
